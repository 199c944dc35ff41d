#!/usr/bin/env bash
# Builds the benchmarks (benchmarks/*.cpp, one executable each) optimised and
# runs them all. Each figure is printed next to a baseline measured in the
# same run; read the ratio. Arguments go to every executable, for instance
#   scripts/bench.sh --benchmark_filter=Journal
# The 1,000,000-event journal the journal reads run on is written once into
# build/bench/data and reused (ORVEL_BENCH_DATA moves it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/jobs.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_TESTS=OFF \
  -DORVEL_BUILD_BENCHMARKS=ON >/dev/null
targets=()
for src in benchmarks/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build/bench -j "$JOBS" --target "${targets[@]}"
export ORVEL_BENCH_DATA=${ORVEL_BENCH_DATA:-$PWD/build/bench/data}
for name in "${targets[@]}"; do
  echo
  echo "== $name"
  "build/bench/benchmarks/$name" "$@"
done
