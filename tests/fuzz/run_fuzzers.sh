#!/bin/bash
# Builds every parser's libFuzzer target (tests/fuzz/CMakeLists.txt) with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer, in a tree of its
# own under WORK_DIR, and runs each for a bounded time. Fails on a crash, a
# sanitizer report, a time-out or a parse that disagrees with the target's
# own plain reading of the input.
#
# Usage: tests/fuzz/run_fuzzers.sh [SECONDS per target (default 60)] [WORK_DIR]
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${2:-${TMPDIR:-/tmp}/tolvering-fuzz}
tree="$work/build"

cmake -S "$top" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOLVERING_WERROR=ON \
  -DTOLVERING_FUZZ=ON -DTOLVERING_TESTS=OFF -DTOLVERING_BENCHMARKS=OFF >/dev/null
cmake --build "$tree" -j "$(nproc)" --target tolvering_fuzzers >/dev/null

# One line per target: name|dictionary|longest input.
while IFS='|' read -r target dictionary max_len; do
  corpus="$work/$target/corpus"
  mkdir -p "$corpus"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$tree/tests/fuzz/$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -dict="$dictionary" -artifact_prefix="$work/$target/" "$corpus"
done <"$tree/tests/fuzz/fuzzers.txt"
