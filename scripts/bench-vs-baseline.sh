#!/usr/bin/env bash
# Speed of this tree against a baseline commit, side by side in one run. Builds the baseline in a
# temporary git worktree (removed afterwards), then runs each tree's engine and tracker
# benchmarks one after the other, repeated, and the CLAP block benchmark on both plug-ins in
# alternating rounds, which also compares their output sample for sample.
#
#   scripts/bench-vs-baseline.sh [baseline-commit]      (default ba8c187)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-ba8c187}
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
fi

tmp=$(mktemp -d /tmp/stavel-baseline.XXXXXX)
cleanup() {
  git -C "$top" worktree remove --force "$tmp/src" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
git -C "$top" worktree add --detach "$tmp/src" "$base" >/dev/null 2>&1

targets=(engine_bench tracker_bench stavel_clap)
echo "== building baseline $base"
cmake -S "$tmp/src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DSTAVEL_BUILD_BENCH=ON -DSTAVEL_BUILD_TESTS=OFF \
  -DSTAVEL_BUILD_EDITOR=OFF >/dev/null
cmake --build "$tmp/build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
echo "== building this tree ($(git -C "$top" rev-parse --short HEAD))"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DSTAVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target "${targets[@]}" clap_block_bench >/dev/null

clap_of() { find "$1" -name stavel.clap -type f | head -n 1; }
repetitions=${STAVEL_BENCH_REPETITIONS:-3}
for bench in engine/engine_bench tracker/tracker_bench; do
  for round in $(seq "$repetitions"); do
    for tree in baseline current; do
      if [ "$tree" = baseline ]; then binary="$tmp/build/bench/$bench"; else binary="$top/build/bench/$bench"; fi
      echo "== $bench, $tree, round $round"
      "$binary" --benchmark_filter="${STAVEL_BENCH_FILTER:-.}" 2>/dev/null | grep -E '^BM_'
    done
  done
done
echo "== CLAP blocks"
"$top/build/bench/clap/clap_block_bench" "$(clap_of "$top/build")" "$(clap_of "$tmp/build")" --rounds "${STAVEL_CLAP_ROUNDS:-5}"
