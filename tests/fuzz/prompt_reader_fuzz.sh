#!/bin/bash
# Builds the prompt reader's libFuzzer target with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it for a bounded time. Fails on a
# crash, a sanitizer report or a wrong prompt end.
#
# Usage: tests/fuzz/prompt_reader_fuzz.sh [SECONDS (default 60)] [WORK_DIR]
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${2:-${TMPDIR:-/tmp}/tolvering-fuzz-prompt-reader}
mkdir -p "$work/corpus"

${CXX_FUZZ:-clang++} -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast -Werror \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$top" \
  "$top/tests/fuzz/prompt_reader_fuzz.cpp" "$top/router/prompt_reader.cpp" \
  -o "$work/prompt_reader_fuzz"

UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$work/prompt_reader_fuzz" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -dict="$top/tests/fuzz/prompt_reader.dict" -artifact_prefix="$work/" \
  "$work/corpus"
