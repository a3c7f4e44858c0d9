#!/usr/bin/env bash
# Builds everything and runs every test. This is what CI runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# A warning in our own code fails the build, Linux and Windows alike (cmake/warnings.cmake).
export STAVEL_WARNINGS_AS_ERRORS=ON
"$top/scripts/deps.sh"
"$top/scripts/check-format.sh" # our C and C++ in the one style of .clang-format
"$top/scripts/build.sh" -DSTAVEL_BUILD_TESTS=ON -DSTAVEL_BUILD_BENCH=ON
cd "$top/build"
ctest --output-on-failure -j"$(nproc)"
"$top/scripts/asserts.sh" # the unit tests again without NDEBUG, so the asserts run
"$top/scripts/test-windows.sh" # the Windows x64 build, and its tests under wine
# The release packages from both trees, as users get them: the Linux tar.gz and its install.sh,
# the Windows installer under wine.
"$top/scripts/package.sh"
"$top/tests/package/linux_package_test.sh" "$top"/dist/stavel-*-linux-x86_64.tar.gz "$top"/dist/stavel-*-linux-x86_64-debug.tar.gz
"$top/tests/windows/installer_test.sh" "$top"/dist/stavel-*-windows-x64-setup.exe "$top"/dist/stavel-*-windows-x64.zip
"$top/tests/package/windows_debug_files_test.sh" "$top"/dist/stavel-*-windows-x64.zip "$top"/dist/stavel-*-windows-x64-debug.tar.gz
# ThreadSanitizer over the threaded tests, and the fuzzers for a bounded time each.
"$top/scripts/sanitizers.sh"
