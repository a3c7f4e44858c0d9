#!/usr/bin/env bash
# The Linux release package as a user gets it: it holds what it names, its binaries are stripped
# and point at their debug files (which hold the symbols and the full DWARF: gdb finds a function
# and its source line from a stripped binary with its debug file beside it), and its install.sh
# puts everything into the user's folders, with the VST3 as a complete bundle.
#
#   linux_package_test.sh <stavel-VERSION-linux-x86_64.tar.gz> <stavel-VERSION-linux-x86_64-debug.tar.gz>
set -euo pipefail
package=$(realpath "$1")
debug_package=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/stavel-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../common/check.sh"

tar -C "$work" -xzf "$package"
tar -C "$work" -xzf "$debug_package"
root=$work/$(basename "$package" .tar.gz)
debug=$root-debug
for item in stavel.clap stavel-render install.sh README.md LICENSE THIRD_PARTY_NOTICES CHANGELOG.md \
            Stavel.vst3/Contents/x86_64-linux/Stavel.so Stavel.vst3/Contents/Resources/moduleinfo.json; do
  check "package holds $item" test -s "$root/$item"
done
for binary in stavel.clap stavel-render Stavel.vst3/Contents/x86_64-linux/Stavel.so; do
  name=$(basename "$binary")
  check "$name is stripped" bash -c "! readelf -S '$root/$binary' | grep -q '\\.symtab'"
  check "$name links to $name.debug" bash -c "readelf -p .gnu_debuglink '$root/$binary' | grep -qF '$name.debug'"
  check "$name.debug holds the symbols" bash -c "readelf -S '$debug/$name.debug' 2>/dev/null | grep -q '\\.symtab'"
  check "$name.debug holds the DWARF" bash -c "readelf --debug-dump=info '$debug/$name.debug' 2>/dev/null | grep -q DW_TAG_compile_unit"
done

# A debugger given the stripped binary with its debug file beside it, as a user would keep them.
debugged=$work/debugged
mkdir -p "$debugged"
cp "$root/Stavel.vst3/Contents/x86_64-linux/Stavel.so" "$debug/Stavel.so.debug" "$debugged/"
gdb_answer=$(gdb -batch -nx -ex 'info line stavel_vst3::module_factory' "$debugged/Stavel.so" 2>&1 || true)
check "gdb finds a function and its source line in the stripped Stavel.so" \
  grep -qE '^Line [0-9]+ of ".*wrappers/vst3/factory\.cpp"' <<<"$gdb_answer"

home=$work/home
mkdir -p "$home"
HOME=$home "$root/install.sh" >/dev/null
check "installed ~/.clap/stavel.clap" cmp -s "$root/stavel.clap" "$home/.clap/stavel.clap"
check "installed ~/.vst3/Stavel.vst3" diff -r "$root/Stavel.vst3" "$home/.vst3/Stavel.vst3"
check "installed ~/.local/bin/stavel-render" test -x "$home/.local/bin/stavel-render"
check "installed the notices" cmp -s "$root/THIRD_PARTY_NOTICES" "$home/.local/share/doc/stavel/THIRD_PARTY_NOTICES"
check "no staging folders left" bash -c "! find '$home' -name '.stavel-install.*' | grep -q ."
exit $failed
