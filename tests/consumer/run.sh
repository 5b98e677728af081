#!/bin/bash
# Builds the tree as a new user would (Release, default flags), installs it
# into a temporary prefix, then builds the consumer in this folder outside
# the tree twice, through find_package(Tolvering) and through
# pkg-config --cflags --libs tolvering, and runs both under Xvfb. Fails when
# a compile or link line of the consumer names the source or build tree.
# Last, a project that adds the tree as a subdirectory is configured and
# built without GoogleTest and Google Benchmark, and its consumer run.
#
# Usage: tests/consumer/run.sh [WORK_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$(mktemp -d)}
build="$work/build"
prefix="$work/prefix"
consumer="$work/consumer"
mkdir -p "$consumer"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

# The consumer's sources are copied out so that nothing points back here.
cp "$top/tests/consumer/CMakeLists.txt" "$top/tests/consumer/consumer.cpp" "$consumer/"

# Through the CMake package.
cmake -S "$consumer" -B "$consumer/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$consumer/cmake-build" --verbose >"$consumer/cmake-build.log" 2>&1 ||
  { cat "$consumer/cmake-build.log" >&2; exit 1; }

# Through pkg-config.
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs tolvering)
pkg_command="c++ -std=c++20 $consumer/consumer.cpp -o $consumer/consumer-pkg-config $flags"
echo "$pkg_command" >"$consumer/pkg-config-build.log"
$pkg_command >>"$consumer/pkg-config-build.log" 2>&1 ||
  { cat "$consumer/pkg-config-build.log" >&2; exit 1; }

for log in "$consumer/cmake-build.log" "$consumer/pkg-config-build.log"; do
  if grep -F -e "$top" -e "$build" "$log"; then
    echo "$log: the consumer's build names the source or build tree" >&2
    exit 1
  fi
done

for program in "$consumer/cmake-build/consumer" "$consumer/consumer-pkg-config"; do
  xvfb-run -a "$program"
  echo "$program: exit status 0"
done

# As a subdirectory: the tree's tests and benchmarks are not built, so the
# project must configure with GoogleTest and Google Benchmark out of reach.
subproject="$work/subproject"
mkdir -p "$subproject"
cp "$top/tests/consumer/consumer.cpp" "$subproject/"
cat >"$subproject/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(tolvering_subdirectory_consumer LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
add_subdirectory("$top" tolvering)
add_executable(consumer consumer.cpp)
target_link_libraries(consumer PRIVATE tolvering_router)
CMAKE
cmake -S "$subproject" -B "$subproject/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$subproject/build" -j "$(nproc)" --target consumer >/dev/null
xvfb-run -a "$subproject/build/consumer"
echo "$subproject/build/consumer: exit status 0"
