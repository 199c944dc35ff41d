# Sourced by the build scripts: builds a target with each target's sources
# compiled in batches (unity builds).
#
#   batched_build BUILD_DIR TARGET CONFIGURE
#
# CONFIGURE is a function, called as `CONFIGURE ON|OFF SEPARATE`, that
# configures BUILD_DIR with batches on or off and the sources in SEPARATE (a
# CMake list) compiled on their own. Two sources whose file-local names clash
# cannot share a batch: when batches fail, the sources the compiler
# complained about are compiled on their own and the build goes on. Errors
# in sources already on their own are real: they are shown and the build
# fails. Errors that name no source send the build file by file.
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
    # The sources with errors, as absolute paths (a source compiled on its
    # own is named relative to the build folder).
    more=$(grep -oE "^[^ :]+\.cpp:[0-9]+:[0-9]+: (fatal )?error" "$build/build.log" |
      sed -E 's/:[0-9]+:[0-9]+: (fatal )?error$//' | sort -u |
      while read -r source; do
        case "$source" in /*) ;; *) source=$(realpath -m "$build/$source") ;; esac
        case "$source" in "$PWD"/*) echo "$source" ;; esac
      done || true)
    next=$(printf '%s\n' ${separate//;/ } $more | sed '/^$/d' | sort -u | paste -sd ';' -)
    if [ -n "$more" ] && [ "$next" = "$separate" ]; then
      # Sources compiled on their own still fail: a real error.
      grep -E -A3 "(^|: )(fatal )?error" "$build/build.log" | head -60
      echo "build: failed (log $build/build.log)"
      return 1
    fi
    [ "$next" = "$separate" ] && break
    echo "build: compiling on their own: ${more//$PWD\//}" | tr '\n' ' '
    echo
    separate=$next
  done
  echo "build: the batched build failed; building file by file"
  "$configure" OFF ""
  cmake --build "$build" -j "$JOBS" --target "$target"
}
