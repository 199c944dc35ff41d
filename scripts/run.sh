#!/usr/bin/env bash
# Sets up the machine, builds Orvel and runs its main program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/jobs.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS"
if [ -x build/release/OrvelHost/orvel ]; then
  build/release/OrvelHost/orvel "$@"
else
  echo "Orvel is built in build/release."
fi
