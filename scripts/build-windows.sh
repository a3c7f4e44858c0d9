#!/usr/bin/env bash
# Cross-builds stavel.clap for 64-bit Windows with Debian's mingw-w64 (posix threads flavour).
#
#   ./scripts/build-windows.sh [cmake options]
#
# Result: build-windows/plugins/stavel/stavel.clap, a DLL that exports only clap_entry and needs
# no DLL beyond Windows' own; and build-windows/Stavel.vst3, the VST3 bundle with the same plug-in
# linked in behind our own VST 3 layer, whose Contents/Resources/moduleinfo.json the Windows
# stavel-vst3-moduleinfo (tools/vst3-moduleinfo/stavel-vst3-moduleinfo.exe) writes from the built
# module under wine, in a prefix of the build's own (wineprefix-build/). Dear ImGui is compiled
# here from Debian's own imgui source package (the same version as the Linux build's
# libimgui-dev) with its Win32 and OpenGL 3 backends.
#
# Everything it makes lives under build-windows/ (STAVEL_WINDOWS_BUILD overrides the folder):
#   deps/imgui-src/  the unpacked source package      prefix/  a sysroot overlay for this target
#   prefix/lib/libimgui.a, prefix/include/imgui/      the cross-built Dear ImGui
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${STAVEL_WINDOWS_BUILD:-$top/build-windows}
prefix=$build/prefix
triple=x86_64-w64-mingw32
jobs=$(nproc)

"$top/scripts/deps.sh"

# --- Debian's imgui source package --------------------------------------------------------------
imgui_version=$(dpkg-query -W -f='${source:Version}' libimgui-dev)
imgui_src=$build/deps/imgui-src
imgui_root=$imgui_src/imgui-${imgui_version%-*}
if [ ! -f "$imgui_root/imgui.cpp" ]; then
  "$top/scripts/deb-src.sh" imgui
  rm -rf "$imgui_src"
  mkdir -p "$imgui_src"
  (cd "$imgui_src" && apt-get source -qq "imgui=$imgui_version" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  [ -f "$imgui_root/imgui.cpp" ] || { echo "apt-get source imgui=$imgui_version did not unpack $imgui_root" >&2; exit 1; }
fi

# --- The sysroot overlay: headers shared with Linux, libraries built for this target ------------
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/cmake"
# Header-only packages from the Linux system, reached through links so that /usr/include itself
# never enters the target's include path (its C library headers are glibc's, not Windows').
ln -sfn /usr/include/stb "$prefix/include/stb"
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
# Debian's own package files for nlohmann_json locate the headers relative to themselves.
rm -rf "$prefix/share/cmake/nlohmann_json"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"

# Dear ImGui with the same configuration as Debian's libimgui.a: the stb rasteriser and packer
# are not compiled in (the plug-in compiles them once from libstb-dev's headers). No gamepad:
# the Win32 backend would otherwise look for XInput DLLs at run time.
imgui_sources=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
               misc/cpp/imgui_stdlib.cpp backends/imgui_impl_opengl3.cpp backends/imgui_impl_win32.cpp)
imgui_flags=(-O2 -g -w -std=c++17 -I"$imgui_root" -isystem "$prefix/include"
             -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION '-DIMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>'
             -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION '-DIMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>'
             -DIMGUI_IMPL_WIN32_DISABLE_GAMEPAD)
# Objects are cached per ImGui version and compiler flags, so a new version or flag never links a
# stale object; each lands under its final name only once compiled.
imgui_key=$(printf '%s\n' "$imgui_version" "${imgui_flags[@]}" | sha256sum | cut -c1-12)
imgui_obj=$build/deps/imgui-obj-$imgui_key
mkdir -p "$imgui_obj" "$prefix/include/imgui/backends"
pids=()
for source in "${imgui_sources[@]}"; do
  object=$imgui_obj/${source//\//_}.o
  [ -f "$object" ] && continue
  ($triple-g++-posix "${imgui_flags[@]}" -c "$imgui_root/$source" -o "$object.partial" && mv "$object.partial" "$object") &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
rm -f "$prefix/lib/libimgui.a"
$triple-gcc-ar-posix rcs "$prefix/lib/libimgui.a" "$imgui_obj"/*.o
cp "$imgui_root"/*.h "$prefix/include/imgui/"
cp "$imgui_root"/backends/*.h "$prefix/include/imgui/backends/"
cp "$imgui_root"/misc/cpp/*.h "$prefix/include/imgui/"

# --- The plug-in ----------------------------------------------------------------------------------
cmake -S "$top" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DSTAVEL_WINDOWS_PREFIX="$prefix" \
  -DSTAVEL_BUILD_TESTS=OFF -DSTAVEL_BUILD_BENCH=OFF -DSTAVEL_BUILD_RENDER=OFF \
  -DSTAVEL_IMGUI_LIBRARY="$prefix/lib/libimgui.a" \
  -DSTAVEL_IMGUI_INCLUDE_DIR="$prefix/include/imgui" \
  -DSTAVEL_STB_INCLUDE_DIR="$prefix/include" \
  "$@" >/dev/null
cmake --build "$build" --target stavel_clap stavel_vst3 -j"$jobs"
# The module list hosts read, written by the build's post-build step (the Windows tests check it
# against the tool's answer for the module).
moduleinfo=$build/Stavel.vst3/Contents/Resources/moduleinfo.json
[ -s "$moduleinfo" ] || { echo "the build wrote no $moduleinfo" >&2; exit 1; }
echo "Built $build/plugins/stavel/stavel.clap and $build/Stavel.vst3"
