#!/usr/bin/env bash
# Measures how soon the `orvel` window is painted after the process starts,
# on a Vault with 1,000,000 journal events and on an empty one, under Xvfb.
# Builds the optimised program and the benchmark first. The large Vault is
# written once into build/bench/data (ORVEL_BENCH_DATA moves it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_TESTS=OFF \
  -DORVEL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/bench -j "$JOBS" --target orvel StartupBenchmark
export ORVEL_BENCH_DATA=${ORVEL_BENCH_DATA:-$PWD/build/bench/data}
xvfb-run -a -s "-screen 0 1400x900x24" build/bench/benchmarks/StartupBenchmark "$@"
