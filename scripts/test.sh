#!/usr/bin/env bash
# Builds everything and runs every test. This is what CI runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" -DSTAVEL_BUILD_TESTS=ON -DSTAVEL_BUILD_BENCH=ON
cd "$top/build"
ctest --output-on-failure -j"$(nproc)"
"$top/scripts/asserts.sh" # the unit tests again without NDEBUG, so the asserts run
"$top/scripts/test-windows.sh" # the Windows x64 build, and its tests under wine
# ThreadSanitizer over the threaded tests, and the fuzzers for a bounded time each.
"$top/scripts/sanitizers.sh"
