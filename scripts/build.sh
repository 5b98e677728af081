#!/bin/bash
# Configures and builds one tree: build/ by default, build-address or
# build-thread with --sanitize=address|thread.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

sanitize=""
for argument in "$@"; do
  case "$argument" in
    --sanitize=*) sanitize=${argument#--sanitize=} ;;
    *) echo "usage: $0 [--sanitize=address|thread]" >&2; exit 2 ;;
  esac
done
tree="$top/build${sanitize:+-$sanitize}"
cmake -S "$top" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVERING_SANITIZE="$sanitize" >/dev/null
cmake --build "$tree" -j "$(nproc)"
echo "$tree"
