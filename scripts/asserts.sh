#!/usr/bin/env bash
# The unit tests once more with asserts live, in a build tree of their own (build-asserts/): the
# release flags without NDEBUG, so every assert in the engine, the editor, the toolkit and the
# tests runs. Only the unit test programs are built; host-boundary, window and soak tests stay
# with the release tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-asserts
jobs=$(nproc)
tests=(tracker/tracker_tests engine/engine_tests engine/engine_no_allocation_tests shell/shell_tests threads/threads_tests ui/ui_toolkit_tests
       editor_panels/editor_panels_tests)

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DSTAVEL_BUILD_TESTS=ON -DSTAVEL_BUILD_BENCH=OFF -DSTAVEL_BUILD_RENDER=OFF \
  -DSTAVEL_RELEASE_DEBUG_INFO=OFF
if grep -q -- '-DNDEBUG' "$build/compile_commands.json"; then
  echo "asserts.sh: NDEBUG is still defined in $build; the asserts would not run" >&2
  exit 1
fi
cmake --build "$build" -j"$jobs" --target "${tests[@]##*/}"
for test in "${tests[@]}"; do
  echo "== $test (asserts live)"
  "$build/tests/$test" --gtest_brief=1
done
echo "== unit tests passed with asserts live"
