#!/usr/bin/env bash
# Sets up the machine, builds Orvel with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite, then gives the fuzz
# targets a short bounded run (scripts/fuzz.sh). The build compiles each
# target's sources in batches with the heaviest headers precompiled
# (scripts/batched.sh, cmake/OrvelBuildSpeed.cmake). To keep the build small
# on disk and quick to link, the libraries are shared objects and the debug
# information is line tables only (enough for the sanitizers' stack traces);
# each test executable runs once, as one CTest test. ccache is left out
# unless ORVEL_USE_CCACHE=ON: on a clean machine it only costs disk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/jobs.sh
source scripts/batched.sh
configure() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_BUILD_TESTS=ON \
    -DORVEL_SHARED_LIBS=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DORVEL_CTEST_PER_EXECUTABLE=ON -DORVEL_SANITIZE_TEST_CODE=OFF \
    -DORVEL_USE_CCACHE="${ORVEL_USE_CCACHE:-OFF}" \
    -DORVEL_UNITY="$1" "-DORVEL_UNITY_SEPARATE=$2" >/dev/null
}
started=$SECONDS
batched_build build/test all configure
echo "test: built in $((SECONDS - started)) s"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$JOBS"
bash scripts/fuzz.sh
