#!/usr/bin/env bash
# The Windows release package's binaries as shipped: stripped, each naming its debug file in a
# .gnu_debuglink section, and the debug files (the -debug archive) holding the full DWARF.
#
#   windows_debug_files_test.sh <stavel-VERSION-windows-x64.zip> <stavel-VERSION-windows-x64-debug.tar.gz>
set -euo pipefail
zip=$(realpath "$1")
debug_package=$(realpath "$2")
objdump=x86_64-w64-mingw32-objdump
objcopy=x86_64-w64-mingw32-objcopy
work=$(mktemp -d "${TMPDIR:-/tmp}/stavel-windows-debug-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../common/check.sh"

(cd "$work" && cmake -E tar xf "$zip")
tar -C "$work" -xzf "$debug_package"
root=$work/$(basename "$zip" .zip)
debug=$root-debug
for binary in stavel.clap Stavel.vst3/Contents/x86_64-win/Stavel.vst3; do
  name=$(basename "$binary")
  sections=$("$objdump" -h "$root/$binary")
  check "$name has no debug sections" bash -c '! grep -qF .debug_ <<<"$1"' _ "$sections"
  check "$name has no symbol table" bash -c "'$objdump' -t '$root/$binary' | grep -qF 'no symbols'"
  check "$name has a .gnu_debuglink" grep -qF .gnu_debuglink <<<"$sections"
  "$objcopy" --dump-section .gnu_debuglink="$work/$name.link" "$root/$binary" "$work/$name.copy" 2>/dev/null || true
  check "$name links to $name.debug" grep -qaF "$name.debug" "$work/$name.link"
  check "$name.debug holds the DWARF" bash -c "'$objdump' -h '$debug/$name.debug' | grep -qF .debug_info"
done
exit $failed
