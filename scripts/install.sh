#!/usr/bin/env bash
# First command on a fresh machine: installs what is missing, builds, and installs stavel.clap
# into the user's CLAP folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" -DSTAVEL_BUILD_TESTS=OFF -DSTAVEL_BUILD_BENCH=OFF
dest="${HOME}/.clap"
mkdir -p "$dest"
install -m 0755 "$top/build/plugins/stavel/stavel.clap" "$dest/stavel.clap"
echo "Installed $dest/stavel.clap"
