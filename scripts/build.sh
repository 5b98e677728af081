#!/bin/bash
# Configures and builds one tree with warnings as errors: build/ by default,
# build-address or build-thread with --sanitize=address|thread, build-clang
# with --compiler=clang (clang++ instead of the default C++ compiler).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

sanitize=""
compiler=""
for argument in "$@"; do
  case "$argument" in
    --sanitize=address | --sanitize=thread) sanitize=${argument#--sanitize=} ;;
    --compiler=clang) compiler=clang ;;
    *) echo "usage: $0 [--sanitize=address|thread] [--compiler=clang]" >&2; exit 2 ;;
  esac
done
tree="$top/build${sanitize:+-$sanitize}${compiler:+-$compiler}"
compilers=()
[ "$compiler" = clang ] && compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
cmake -S "$top" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVERING_WERROR=ON \
  -DTOLVERING_SANITIZE="$sanitize" "${compilers[@]}" >/dev/null
cmake --build "$tree" -j "$(nproc)"
echo "$tree"
