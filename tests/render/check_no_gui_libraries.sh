#!/usr/bin/env bash
# Checks that an ELF binary needs no windowing or OpenGL library at run time, so that a command-line
# tool starts on a machine without a display stack. One ok/FAIL line per needed library.
#
#   check_no_gui_libraries.sh <readelf> <binary>
set -euo pipefail
readelf=$1
binary=$2

needed=$("$readelf" -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
  echo "FAIL no NEEDED entries read from $binary" >&2
  exit 1
fi
failed=0
for library in $needed; do
  case $library in
    libX11* | libxcb* | libXext* | libGL* | libOpenGL* | libEGL*)
      echo "FAIL needs: $library" >&2
      failed=1 ;;
    *) echo "ok   needs: $library" ;;
  esac
done
exit $failed
