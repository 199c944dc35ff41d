#!/usr/bin/env bash
# Sets up the machine, builds Orvel with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite, then gives each
# fuzz target a short bounded run (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/jobs.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_BUILD_TESTS=ON >/dev/null
cmake --build build/test -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$JOBS"
bash scripts/fuzz.sh
