#!/usr/bin/env bash
# Builds the release packages into dist/, named with the CMake project version (CMakeLists.txt):
#   stavel-VERSION-linux-x86_64.tar.gz     stavel.clap, Stavel.vst3, stavel-render, install.sh,
#                                          README.md, LICENSE, THIRD_PARTY_NOTICES, CHANGELOG.md
#   stavel-VERSION-windows-x64.zip         stavel.clap, Stavel.vst3, README.md, LICENSE,
#                                          THIRD_PARTY_NOTICES, CHANGELOG.md
#   stavel-VERSION-windows-x64-setup.exe   the installer (scripts/package/stavel.nsi)
#   stavel-VERSION-<platform>-debug.tar.gz the debug files of the stripped binaries (symbols and the
#                                          full DWARF of the -g release build), each named after
#                                          its binary with ".debug" (found by gnu-debuglink)
#
#   ./scripts/package.sh [linux] [windows]     (both when none is named)
#
# Uses the release trees build/ and build-windows/ (STAVEL_BUILD, STAVEL_WINDOWS_BUILD), building
# the shipped targets in them; a tree that does not exist yet is configured first. dist/ is
# replaced only once every package of the run has been made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${STAVEL_BUILD:-$top/build}
build_windows=${STAVEL_WINDOWS_BUILD:-$top/build-windows}
dist=$top/dist
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(linux windows)
for platform in "${platforms[@]}"; do
  case $platform in linux | windows) ;; *) echo "usage: $0 [linux] [windows]" >&2; exit 2 ;; esac
done

version=$(sed -n 's/^project(stavel VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in $top/CMakeLists.txt" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/stavel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
docs=(README.md LICENSE THIRD_PARTY_NOTICES CHANGELOG.md)

# Strips a binary in place and keeps its debug information beside it as <binary>.debug.
strip_keeping_debug() { # tool-prefix binary debug-folder
  local prefix=$1 binary=$2 debug_dir=$3 debug
  debug=$debug_dir/$(basename "$binary").debug
  mkdir -p "$debug_dir"
  "${prefix}objcopy" --only-keep-debug "$binary" "$debug"
  # --strip-all: on a PE image --strip-unneeded keeps the import symbols; a DLL's exports live in
  # its export table, and an ELF module's in .dynsym, which neither form removes.
  "${prefix}strip" --strip-all "$binary"
  "${prefix}objcopy" --add-gnu-debuglink="$debug" "$binary"
}

package_linux() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    "$top/scripts/build.sh" -DSTAVEL_BUILD_TESTS=OFF -DSTAVEL_BUILD_BENCH=OFF
  fi
  cmake --build "$build" --target stavel_clap stavel_vst3 stavel_render -j"$(nproc)"
  local name=stavel-$version-linux-x86_64 stage
  stage=$work/$name
  mkdir -p "$stage"
  cp "$build/plugins/stavel/stavel.clap" "$build/tools/render/stavel-render" "$stage/"
  cp -R "$build/Stavel.vst3" "$stage/"
  for doc in "${docs[@]}"; do cp "$top/$doc" "$stage/"; done
  cp "$top/scripts/package/install.sh" "$stage/install.sh"
  strip_keeping_debug "" "$stage/stavel.clap" "$work/$name-debug"
  strip_keeping_debug "" "$stage/stavel-render" "$work/$name-debug"
  strip_keeping_debug "" "$stage/Stavel.vst3/Contents/x86_64-linux/Stavel.so" "$work/$name-debug"
  tar -C "$work" -czf "$work/out/$name.tar.gz" "$name"
  tar -C "$work" -czf "$work/out/$name-debug.tar.gz" "$name-debug"
}

package_windows() {
  local prefix=x86_64-w64-mingw32-
  if [ ! -f "$build_windows/CMakeCache.txt" ]; then
    STAVEL_WINDOWS_BUILD=$build_windows "$top/scripts/build-windows.sh"
  fi
  cmake --build "$build_windows" --target stavel_clap stavel_vst3 -j"$(nproc)"
  local name=stavel-$version-windows-x64 stage
  stage=$work/$name
  mkdir -p "$stage"
  cp "$build_windows/plugins/stavel/stavel.clap" "$stage/"
  cp -R "$build_windows/Stavel.vst3" "$stage/"
  for doc in "${docs[@]}"; do cp "$top/$doc" "$stage/"; done
  strip_keeping_debug "$prefix" "$stage/stavel.clap" "$work/$name-debug"
  strip_keeping_debug "$prefix" "$stage/Stavel.vst3/Contents/x86_64-win/Stavel.vst3" "$work/$name-debug"
  (cd "$work" && cmake -E tar cf "$work/out/$name.zip" --format=zip "$name")
  tar -C "$work" -czf "$work/out/$name-debug.tar.gz" "$name-debug"
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$work/out/$name-setup.exe" \
    "$top/scripts/package/stavel.nsi"
}

mkdir -p "$work/out"
for platform in "${platforms[@]}"; do "package_$platform"; done
rm -rf "$dist"
mv "$work/out" "$dist"
echo "Packages in $dist:"
(cd "$dist" && ls -l)
