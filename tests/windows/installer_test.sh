#!/usr/bin/env bash
# The Windows installer under wine, in a fresh prefix: a silent install (/S) puts the plug-ins into
# the CLAP and VST3 folders, byte for byte as packaged, and registers the uninstaller; a silent
# uninstall removes every file, folder and registry entry it made, and leaves what others put in
# those folders.
#
#   installer_test.sh <stavel-VERSION-windows-x64-setup.exe> <stavel-VERSION-windows-x64.zip>
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/stavel-installer.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64 DISPLAY=
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
source "$(dirname "$0")/../common/check.sh"

wineboot --init >/dev/null 2>&1
wineserver -w
common="$WINEPREFIX/drive_c/Program Files/Common Files"
program="$WINEPREFIX/drive_c/Program Files/Stavel"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Stavel'
mkdir -p "$work/packaged" "$common/VST3/Other.vst3"
(cd "$work/packaged" && cmake -E tar xf "$zip")
packaged=$(find "$work/packaged" -mindepth 1 -maxdepth 1 -type d)

wine "$setup" /S
wineserver -w
check "installed stavel.clap as packaged" cmp -s "$packaged/stavel.clap" "$common/CLAP/stavel.clap"
check "installed Stavel.vst3 as packaged" diff -r "$packaged/Stavel.vst3" "$common/VST3/Stavel.vst3"
check "bundle has moduleinfo.json" test -s "$common/VST3/Stavel.vst3/Contents/Resources/moduleinfo.json"
for doc in README.md LICENSE THIRD_PARTY_NOTICES CHANGELOG.md; do
  check "installed $doc" cmp -s "$packaged/$doc" "$program/$doc"
done
check "uninstaller registered" bash -c "wine reg query '$key' /v UninstallString >/dev/null 2>&1"

wine "$program/Uninstall.exe" /S
wineserver -w # the uninstaller runs on from a copy of itself; wait for it
check "uninstall removed stavel.clap and the empty CLAP folder" test ! -e "$common/CLAP"
check "uninstall removed Stavel.vst3" test ! -e "$common/VST3/Stavel.vst3"
check "uninstall kept another plug-in's bundle" test -d "$common/VST3/Other.vst3"
check "uninstall removed the program folder" test ! -e "$program"
check "uninstall removed the registry entry" bash -c "! wine reg query '$key' >/dev/null 2>&1"
exit $failed
