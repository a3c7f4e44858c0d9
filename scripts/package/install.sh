#!/usr/bin/env bash
# Installs this release of Stavel for the current user, from the folder this script is in:
#   stavel.clap   -> ~/.clap/stavel.clap             (where Linux CLAP hosts look)
#   Stavel.vst3   -> ~/.vst3/Stavel.vst3             (where Linux VST3 hosts look)
#   stavel-render -> ~/.local/bin/stavel-render
#   README.md, LICENSE, THIRD_PARTY_NOTICES, CHANGELOG.md -> ~/.local/share/doc/stavel/
# Each item is copied beside its destination first and then moved into place, so an interrupted
# install never leaves half a plug-in where a host would load it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

place() { # source destination
  local source=$1 destination=$2 staging
  mkdir -p "$(dirname "$destination")"
  staging=$(mktemp -d "$(dirname "$destination")/.stavel-install.XXXXXX")
  cp -R "$source" "$staging/item"
  rm -rf "$destination"
  mv "$staging/item" "$destination"
  rmdir "$staging"
  echo "Installed $destination"
}

place "$here/stavel.clap" "$HOME/.clap/stavel.clap"
place "$here/Stavel.vst3" "$HOME/.vst3/Stavel.vst3"
place "$here/stavel-render" "$HOME/.local/bin/stavel-render"
for doc in README.md LICENSE THIRD_PARTY_NOTICES CHANGELOG.md; do
  place "$here/$doc" "$HOME/.local/share/doc/stavel/$doc"
done
echo "stavel-render needs libsndfile and aubio (Debian: apt-get install libsndfile1 libaubio5)."
