#!/usr/bin/env bash
# What the open editor costs the host's GUI thread under Mesa's software GL (llvmpipe) at its
# default 980 x 660, with the transport stopped and playing, and stopped with the pointer moving over
# it, in percent of one CPU core; the X server's share included. With a second .clap (an older build), both are measured in the same
# run, one after the other on the same private Xvfb, and the ratios printed.
#
#   scripts/editor-cost.sh [baseline.clap] [seconds per phase, default 20]
#
# STAVEL_BUILD_DIR names another build tree than build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${STAVEL_BUILD_DIR:-$top/build}
tool=$build/bench/editor/editor_idle_cost
clap=$(find "$build" -name stavel.clap -type f -print -quit)
baseline=${1:-}
seconds=${2:-20}
[ -x "$tool" ] || { echo "build the benchmarks first: scripts/build.sh -DSTAVEL_BUILD_BENCH=ON" >&2; exit 1; }
[ -n "$clap" ] || { echo "no stavel.clap under $build" >&2; exit 1; }

display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do # until the server's socket is there
  [ -S "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

measure() { # clap -> "phase percent" lines
  DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe "$tool" "$1" "$seconds" "$server"
}

echo "== $clap"
current=$(measure "$clap")
echo "$current"
if [ -n "$baseline" ]; then
  echo "== baseline $baseline"
  before=$(measure "$baseline")
  echo "$before"
  echo "== ratio (this build / baseline)"
  join <(sort <<<"$current") <(sort <<<"$before") | awk '{ printf "%s %.2f\n", $1, ($3 > 0 ? $2 / $3 : 0) }'
fi
