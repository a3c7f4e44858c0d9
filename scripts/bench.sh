#!/usr/bin/env bash
# Builds and runs the benchmarks (tracker, engine, offline renderer). Extra arguments go to each
# benchmark binary, e.g. --benchmark_repetitions=5.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" -DSTAVEL_BUILD_BENCH=ON
for bench in tracker/tracker_bench engine/engine_bench render/render_bench render/note_finder_bench; do
  binary="$top/build/bench/$bench"
  if [ ! -x "$binary" ]; then
    echo "bench.sh: $binary was not built" >&2
    exit 1
  fi
  echo "== $bench"
  "$binary" "$@"
done
# Per-block cost through the plug-in's CLAP calls (its own options, not Google Benchmark's).
echo "== clap/clap_block_bench"
"$top/build/bench/clap/clap_block_bench"
