#!/bin/bash
# Builds each parser's libFuzzer target with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it for a bounded time. Fails on a
# crash, a sanitizer report or a parse that disagrees with the target's own
# plain reading of the input.
#
# Usage: tests/fuzz/run_fuzzers.sh [SECONDS per target (default 60)] [WORK_DIR]
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${2:-${TMPDIR:-/tmp}/tolvering-fuzz}

# target | sources under test | dictionary | longest input
targets=(
  "prompt_reader_fuzz|router/prompt_reader.cpp|prompt_reader.dict|4096"
  "trace_addresses_fuzz|router/trace_parsers.cpp runtime/errors.cpp|trace_parsers.dict|512"
  "traceback_line_fuzz|router/trace_parsers.cpp runtime/errors.cpp|trace_parsers.dict|512"
  "subprogram_name_fuzz|runtime/subprogram_name.cpp|subprogram_name.dict|4096"
  "edit_command_fuzz|router/trace_parsers.cpp runtime/errors.cpp|edit_command.dict|512"
)

for entry in "${targets[@]}"; do
  IFS='|' read -r target sources dictionary max_len <<<"$entry"
  mkdir -p "$work/$target/corpus"
  source_paths=()
  for source in $sources; do source_paths+=("$top/$source"); done
  ${CXX_FUZZ:-clang++} -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" -I"$top/include" "$top/tests/fuzz/$target.cpp" "${source_paths[@]}" \
    -o "$work/$target/$target"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$work/$target/$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -dict="$top/tests/fuzz/$dictionary" -artifact_prefix="$work/$target/" \
    "$work/$target/corpus"
done
