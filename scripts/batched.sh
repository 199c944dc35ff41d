# Sourced by the build scripts: builds a target with each target's sources
# compiled in batches (unity builds).
#
#   batched_build BUILD_DIR TARGET CONFIGURE
#
# CONFIGURE is a function, called as `CONFIGURE ON|OFF SEPARATE`, that
# configures BUILD_DIR with batches on or off and the sources in SEPARATE (a
# CMake list) compiled on their own. Two sources whose file-local names clash
# cannot share a batch: when batches fail, the sources the compiler
# complained about are compiled on their own and the build goes on; when
# that changes nothing, the build goes file by file and shows its errors.
# The log of the batched rounds is BUILD_DIR/build.log.
batched_build() {
  local build=$1 target=$2 configure=$3 separate="" more next round
  mkdir -p "$build"
  for round in 1 2 3 4 5 6; do
    "$configure" ON "$separate"
    if cmake --build "$build" -j "$JOBS" --target "$target" -- -k 0 >"$build/build.log" 2>&1; then
      [ -z "$separate" ] || echo "build: $(tr ';' '\n' <<<"$separate" | wc -l) sources compiled on their own"
      return 0
    fi
    more=$(grep -oE "^$PWD/[A-Za-z]+/[^:]+\.cpp:[0-9]+:[0-9]+: error" "$build/build.log" |
      sed -E 's/:[0-9]+:[0-9]+: error$//' | sort -u || true)
    next=$(printf '%s\n' ${separate//;/ } $more | sed '/^$/d' | sort -u | paste -sd ';' -)
    [ "$next" = "$separate" ] && break
    echo "build: compiling on their own: ${more//$PWD\//}" | tr '\n' ' '
    echo
    separate=$next
  done
  echo "build: the batched build failed; building file by file"
  "$configure" OFF ""
  cmake --build "$build" -j "$JOBS" --target "$target"
}
