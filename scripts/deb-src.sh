#!/usr/bin/env bash
# Makes `apt-get source` work on this machine: adds a deb-src entry for the Debian release it is
# configured for when it has none, and refreshes apt's lists when any source package named on the
# command line is still unknown to them.
#
#   ./scripts/deb-src.sh [source-package ...]
#
# Needs root or sudo only when it has to change something.
set -euo pipefail

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "deb-src.sh: '$*' needs root or sudo, and this user has neither" >&2
    exit 1
  fi
}

refresh=false
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "Adding a deb-src entry for Debian $codename"
  as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  refresh=true
fi
for package in "$@"; do
  apt-cache showsrc "$package" 2>/dev/null | grep -q '^Package:' || refresh=true
done
if $refresh; then
  as_root apt-get update -qq
fi
for package in "$@"; do
  apt-cache showsrc "$package" 2>/dev/null | grep -q '^Package:' || {
    echo "deb-src.sh: apt knows no source package '$package', even after apt-get update" >&2
    exit 1
  }
done
