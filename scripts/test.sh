#!/usr/bin/env bash
# Sets up the machine, builds Orvel with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite, then gives the fuzz
# targets a short bounded run (scripts/fuzz.sh). The build compiles each
# target's sources in batches with the heaviest headers precompiled
# (scripts/batched.sh, cmake/OrvelBuildSpeed.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/jobs.sh
source scripts/batched.sh
configure() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_BUILD_TESTS=ON \
    -DORVEL_UNITY="$1" "-DORVEL_UNITY_SEPARATE=$2" >/dev/null
}
started=$SECONDS
batched_build build/test all configure
echo "test: built in $((SECONDS - started)) s"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$JOBS"
bash scripts/fuzz.sh
