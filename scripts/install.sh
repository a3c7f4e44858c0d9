#!/usr/bin/env bash
# First command on a fresh machine: installs what is missing, builds, installs stavel.clap into
# the user's CLAP folder, Stavel.vst3 into the user's VST3 folder and stavel-render into
# ~/.local/bin, then levels the example bass line
# through the installed plug-in and prints its summary: the spread before and after, and where
# the levelled file, its report and its chart are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" -DSTAVEL_BUILD_TESTS=OFF -DSTAVEL_BUILD_BENCH=OFF
dest="${HOME}/.clap"
mkdir -p "$dest"
install -m 0755 "$top/build/plugins/stavel/stavel.clap" "$dest/stavel.clap"
echo "Installed $dest/stavel.clap"
# The bundle is copied beside its place and then moved in, so a host never sees half of it.
vst3="${HOME}/.vst3"
mkdir -p "$vst3"
staging=$(mktemp -d "$vst3/.stavel-install.XXXXXX")
cp -R "$top/build/Stavel.vst3" "$staging/Stavel.vst3"
rm -rf "$vst3/Stavel.vst3"
mv "$staging/Stavel.vst3" "$vst3/Stavel.vst3"
rmdir "$staging"
echo "Installed $vst3/Stavel.vst3"
bin="${HOME}/.local/bin"
mkdir -p "$bin"
install -m 0755 "$top/build/tools/render/stavel-render" "$bin/stavel-render"
echo "Installed $bin/stavel-render"
case ":${PATH}:" in
  *":$bin:"*) ;;
  *) echo "  ($bin is not on your PATH; add it to call stavel-render by name)" ;;
esac

# The example: a bass line with switch-ups, levelled by the plug-in just installed, loaded from
# its .clap as a DAW would load it. Its summary is the result a new user sees: the spread before
# and after, and where the files are.
echo
echo "Levelling the example bass line:"
"$top/scripts/level-example.sh" "$bin/stavel-render" "$dest/stavel.clap" "$top/examples"
