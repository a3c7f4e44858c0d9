#!/usr/bin/env bash
# Unpacks the official CLAP and VST 3 interface headers from Debian source packages, for the
# tests that hold our own declarations against them (tests/abi/). Nothing of them is committed.
#
#   ./scripts/official-headers.sh <dest-dir>
#
#   dest-dir/clap/  include root of the CLAP headers (clap/clap.h): qtractor's src/clap/include
#   dest-dir/vst3/  include root of the VST 3 interfaces (pluginterfaces/): ardour's libs/vst3
#   dest-dir/versions.txt  the source packages they came from
#
# Only those folders are taken from the upstream tarballs; Debian's patches leave them alone and
# none is applied. A folder already unpacked is kept as it is, so a second run does nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "official-headers.sh: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $0 <dest-dir>"
mkdir -p "$1"
dest=$(cd "$1" && pwd)

# The version of the installed binary package of that name, else apt's newest.
wanted_version() {
  dpkg-query -W -f='${db:Status-Status} ${source:Version}' "$1" 2>/dev/null | awk '$1 == "installed" { print "=" $2 }'
}

# unpack PACKAGE PARENT FOLDER TARGET: PARENT/FOLDER of PACKAGE's upstream tarball becomes
# dest/TARGET/FOLDER.
unpack() {
  local package=$1 parent=$2 folder=$3 target=$4
  [ -d "$dest/$target/$folder" ] && return 0
  local work=$dest/.unpack-$package
  rm -rf "$work"
  mkdir -p "$work/download" "$work/tree"
  local wanted=$package$(wanted_version "$package")
  echo "Unpacking $parent/$folder from Debian's $wanted source package into $dest/$target"
  if ! (cd "$work/download" && apt-get source --download-only -qq "$wanted") >"$work/apt.log" 2>&1; then
    grep -v '^W: Download is performed unsandboxed' "$work/apt.log" >&2 || true
    fail "apt-get source --download-only $wanted failed"
  fi
  local tarball="" file
  for file in "$work/download/${package}_"*.orig.tar.*; do
    [[ $file == *.asc ]] || tarball=$file
  done
  [ -f "$tarball" ] || fail "no upstream tarball for $wanted in $work/download"
  # The tarball's top folder carries the upstream name and version; anything under it named
  # PARENT/FOLDER is taken, nothing deeper.
  local depth
  depth=$(($(tr -cd / <<<"$parent" | wc -c) + 2))
  tar -xf "$tarball" -C "$work/tree" --no-wildcards-match-slash --wildcards "*/$parent/$folder" \
    --strip-components="$depth" || fail "$parent/$folder not found in ${tarball##*/}"
  [ -d "$work/tree/$folder" ] || fail "$parent/$folder not found in ${tarball##*/}"
  mkdir -p "$dest/$target"
  mv "$work/tree/$folder" "$dest/$target/$folder"
  local dsc=("$work/download/"*.dsc)
  echo "$target: ${dsc[0]##*/}" >>"$dest/versions.txt"
  rm -rf "$work"
}

if [ ! -d "$dest/clap/clap" ] || [ ! -d "$dest/vst3/pluginterfaces" ]; then
  command -v apt-get >/dev/null || fail "needs apt-get (Debian) to fetch the qtractor and ardour source packages"
  "$top/scripts/deb-src.sh" qtractor ardour || fail "apt cannot fetch Debian source packages here"
fi
unpack qtractor src/clap/include clap clap
unpack ardour libs/vst3 pluginterfaces vst3
[ -f "$dest/clap/clap/clap.h" ] || fail "$dest/clap/clap/clap.h is missing"
[ -f "$dest/vst3/pluginterfaces/base/funknown.h" ] || fail "$dest/vst3/pluginterfaces/base/funknown.h is missing"
