#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one on its seeds.
#
#   scripts/fuzz.sh                 the short bounded run CI makes: the targets
#                                   share 90 seconds of running time, at most
#                                   6 seconds each; when there are too many
#                                   for a second each, each runs its seeds once
#   scripts/fuzz.sh --long          the longer run: an optimised build, each
#                                   target for 10 minutes, the corpus it grows
#                                   kept in build/fuzz-long/corpus
#   scripts/fuzz.sh [--long] NAME…  only the named targets (NoteFuzzer, …)
#
# ORVEL_FUZZ_SECONDS sets the time per target, ORVEL_FUZZ_BUDGET the short
# run's shared seconds and ORVEL_JOBS how many targets run at once. A target
# that finds a crash, a sanitizer report, a hang or runaway memory fails the
# run; the input that did it is saved under <build>/artifacts/ and the
# target's log under <build>/logs/. Reproduce with
#   <build>/fuzz/NAME <build>/artifacts/NAME-crash-…
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

mode=short
targets=()
for arg in "$@"; do
  case "$arg" in
    --long) mode=long ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz: unknown option $arg" >&2; exit 2 ;;
    *) targets+=("$arg") ;;
  esac
done

if [ "$mode" = long ]; then
  build=build/fuzz-long
  flags="-O1 -gline-tables-only"
  seconds=${ORVEL_FUZZ_SECONDS:-600}
  max_len=16384
else
  build=build/fuzz
  flags="-O0 -g0"
  seconds=${ORVEL_FUZZ_SECONDS:-}
  max_len=4096
fi

configure() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
    "-DCMAKE_CXX_FLAGS=$flags" -DORVEL_BUILD_TESTS=OFF -DORVEL_BUILD_FUZZERS=ON \
    -DORVEL_FUZZ_UNITY="$1" "-DORVEL_FUZZ_SEPARATE=$2" >/dev/null
}

started=$SECONDS
source scripts/batched.sh
batched_build "$build" orvel_fuzzers configure
echo "fuzz: built in $((SECONDS - started)) s"

if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*Fuzzer.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("$name")
  done
fi

# The short run's time is shared: JOBS targets run at once, so each gets
# budget × JOBS ÷ targets seconds, at most 6.
if [ -z "$seconds" ]; then
  seconds=$(( ${ORVEL_FUZZ_BUDGET:-90} * JOBS / ${#targets[@]} ))
  [ "$seconds" -le 6 ] || seconds=6
  echo "fuzz: ${#targets[@]} targets, $seconds s each, $JOBS at once"
fi
# Below a second a target only runs its seeds, once.
if [ "$seconds" -ge 1 ]; then length=(-max_total_time="$seconds"); else length=(-runs=0); fi

mkdir -p "$build/logs" "$build/artifacts" "$build/corpus"

run_target() {
  local name=$1 corpus="$build/corpus/$1" log="$build/logs/$1.log" dict=()
  [ "$mode" = short ] && rm -rf "$corpus"
  mkdir -p "$corpus"
  # Targets that read JSON share one dictionary of keys and raw values.
  if compgen -G "fuzz/corpus/$name/*.json" >/dev/null; then dict=(-dict=fuzz/json.dict); fi
  "$build/fuzz/$name" "${dict[@]}" "${length[@]}" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 \
    "$corpus" "fuzz/corpus/$name" >"$log" 2>&1
}

report() {
  local name=$1 status=$2 log="$build/logs/$1.log" runs
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    printf 'fuzz: %-24s ok     %s\n' "$name" "${runs:-?}"
  else
    printf 'fuzz: %-24s FAILED (exit %s, log %s)\n' "$name" "$status" "$log"
    grep -E 'ERROR|SUMMARY|Test unit written|changed|did not|could not|what\(\)' "$log" | head -8 | sed 's/^/      /'
  fi
}

failed=0
pids=()
names=()
finish_one() {
  # Waits for the oldest running target, in start order.
  local pid=${pids[0]} name=${names[0]} status=0
  wait "$pid" || status=$?
  report "$name" "$status"
  [ "$status" -eq 0 ] || failed=$((failed + 1))
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for name in "${targets[@]}"; do
  if [ ! -e "$build/fuzz/$name" ]; then
    echo "fuzz: no target named $name" >&2
    failed=$((failed + 1))
    continue
  fi
  run_target "$name" &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge "$JOBS" ]; then finish_one; fi
done
while [ ${#pids[@]} -gt 0 ]; do finish_one; done

echo "fuzz: ${#targets[@]} targets, $failed failed, $((SECONDS - started)) s in all"
[ "$failed" -eq 0 ]
