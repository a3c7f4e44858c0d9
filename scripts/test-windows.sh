#!/usr/bin/env bash
# Cross-builds the Windows stavel.clap and Stavel.vst3 and their test programs, and runs the tests
# under wine:
#   headless (no display at all): export and import tables of the DLLs, the CLAP and VST 3
#     host-boundary tests of the Linux build through Windows test hosts that load the Windows
#     modules, the module-info tool's test, and our VST 3 function tables through the official ones;
#   under a private Xvfb: the win32 editors (the .clap's and the VST3's) as child windows, their
#     frames read back.
# Wine gets a fresh prefix under the build tree on every run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${STAVEL_WINDOWS_BUILD:-$top/build-windows}
prefix=$build/prefix
toolchain=$top/cmake/toolchain-mingw-w64-x86_64.cmake
jobs=$(nproc)

seconds_since() { echo $(($(date +%s) - $1)); }

start=$(date +%s)
STAVEL_WINDOWS_BUILD=$build "$top/scripts/build-windows.sh"
echo "Windows build: $(seconds_since "$start") s"

# GoogleTest for the target, from Debian's googletest source package.
step=$(date +%s)
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/deps/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$build/deps/googletest" -j"$jobs" >/dev/null
  cmake --install "$build/deps/googletest" >/dev/null
fi
cmake -S "$top/tests/windows" -B "$build/test-programs" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DSTAVEL_WINDOWS_PREFIX="$prefix" \
  -DSTAVEL_WINDOWS_BUILD="$build" -DSTAVEL_WINDOWS_CLAP="$build/plugins/stavel/stavel.clap" \
  -DSTAVEL_WINDOWS_VST3="$build/Stavel.vst3" >/dev/null
cmake --build "$build/test-programs" -j"$jobs"
echo "Windows test programs: $(seconds_since "$step") s"

# A fresh wine prefix, quiet, without the .NET and HTML engines it would offer to install.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

step=$(date +%s)
rm -rf "$WINEPREFIX"
DISPLAY='' wineboot --init >/dev/null 2>&1
wineserver -w
echo "Wine prefix created: $(seconds_since "$step") s"

cd "$build/test-programs"
step=$(date +%s)
DISPLAY='' ctest -L headless --output-on-failure
echo "Headless Windows tests: $(seconds_since "$step") s"
# The editor tests need wine's X11 driver in every wine process, desktop included: start them
# on a new wine server that sees the display.
wineserver -k 2>/dev/null || true
wineserver -w

step=$(date +%s)
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$display_file")
rm -f "$display_file"
ctest -L display --output-on-failure
echo "Windows editor tests under Xvfb: $(seconds_since "$step") s"
echo "Windows build and tests: $(seconds_since "$start") s"
