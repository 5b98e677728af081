#!/bin/bash
# Installs what is missing, builds, and runs the test suite headless under
# Xvfb. --sanitize=address runs the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; --sanitize=thread runs the threaded tests
# under ThreadSanitizer; --compiler=clang builds and runs it with clang.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-dependencies.sh"
tree=$("$top/scripts/build.sh" "$@" | tail -n 1)

selection=()
prefix=()
case "${1:-}" in
  --sanitize=thread)
    selection=(-L threaded)
    # ThreadSanitizer's shadow memory does not fit every address-space
    # layout that a randomising kernel chooses.
    prefix=(setarch "$(uname -m)" -R)
    ;;
esac

cd "$tree"
"${prefix[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure -j "$(nproc)" "${selection[@]}"
