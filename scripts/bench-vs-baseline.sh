#!/usr/bin/env bash
# Speed of this tree against a baseline commit, side by side in one run, and its output against a
# reference commit. Builds the baseline and the reference in temporary git worktrees (removed
# afterwards), then:
#   - runs each tree's engine and tracker benchmarks in alternating rounds and prints the median
#     multiple of real time of each, with current / baseline as a ratio;
#   - runs the CLAP block benchmark on this tree's plug-in and the baseline's in alternating
#     rounds (median, p99.9 and largest 64-frame block);
#   - compares this tree's plug-in output with the reference's sample for sample, with parts at
#     notes and on the grid.
#
#   scripts/bench-vs-baseline.sh [baseline-commit [reference-commit]]   (default ba8c187, main)
# STAVEL_BENCH_REPETITIONS (default 3) rounds of the benchmarks, STAVEL_CLAP_ROUNDS (default 5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-ba8c187}
reference=${2:-main}
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
fi

tmp=$(mktemp -d /tmp/stavel-baseline.XXXXXX)
cleanup() {
  git -C "$top" worktree remove --force "$tmp/base" 2>/dev/null || true
  git -C "$top" worktree remove --force "$tmp/reference" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# build_commit NAME COMMIT TARGETS...: a Release build of COMMIT in $tmp/NAME-build.
build_commit() {
  local name=$1 commit=$2
  shift 2
  git -C "$top" worktree add --detach "$tmp/$name" "$commit" >/dev/null 2>&1
  echo "== building $name $(git -C "$top" rev-parse --short "$commit")"
  cmake -S "$tmp/$name" -B "$tmp/$name-build" -DCMAKE_BUILD_TYPE=Release -DSTAVEL_BUILD_BENCH=ON \
    -DSTAVEL_BUILD_TESTS=OFF -DSTAVEL_BUILD_EDITOR=OFF >/dev/null
  cmake --build "$tmp/$name-build" -j"$(nproc)" --target "$@" >/dev/null
}
build_commit base "$base" engine_bench tracker_bench stavel_clap
build_commit reference "$reference" stavel_clap
echo "== building this tree ($(git -C "$top" rev-parse --short HEAD), $(git -C "$top" status --porcelain | wc -l) changed files)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DSTAVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target engine_bench tracker_bench stavel_clap clap_block_bench >/dev/null

clap_of() { find "$1" -name stavel.clap -type f | head -n 1; }
repetitions=${STAVEL_BENCH_REPETITIONS:-3}
results=$tmp/results
mkdir -p "$results"
for bench in engine/engine_bench tracker/tracker_bench; do
  for round in $(seq "$repetitions"); do
    for tree in baseline current; do
      if [ "$tree" = baseline ]; then binary="$tmp/base-build/bench/$bench"; else binary="$top/build/bench/$bench"; fi
      "$binary" --benchmark_filter="${STAVEL_BENCH_FILTER:-.}" --benchmark_format=json 2>/dev/null \
        >"$results/$(basename "$bench")-$tree-$round.json"
    done
  done
done
echo "== benchmarks: median multiple of real time over $repetitions alternating rounds"
python3 - "$results" <<'EOF'
import json, statistics, sys, pathlib
runs = {}
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    tree = path.stem.split("-")[1]
    for b in json.loads(path.read_text())["benchmarks"]:
        if "x_realtime" in b:
            runs.setdefault(b["name"], {}).setdefault(tree, []).append(b["x_realtime"])
print(f"{'benchmark':44} {'baseline':>10} {'current':>10} {'ratio':>7}")
for name, trees in runs.items():
    base = statistics.median(trees["baseline"]) if "baseline" in trees else None
    cur = statistics.median(trees["current"]) if "current" in trees else None
    ratio = f"{cur / base:6.2f}x" if base and cur else "      -"
    fmt = lambda v: f"{v:10.0f}" if v else f"{'-':>10}"
    print(f"{name:44} {fmt(base)} {fmt(cur)} {ratio}")
EOF
echo "== CLAP blocks: this tree (current) against the baseline"
"$top/build/bench/clap/clap_block_bench" "$(clap_of "$top/build")" "$(clap_of "$tmp/base-build")" \
  --rounds "${STAVEL_CLAP_ROUNDS:-5}"
echo "== CLAP output: this tree (current) against the reference $(git -C "$top" rev-parse --short "$reference")"
for parts in "" --grid; do
  printf '%s ' "${parts:-notes}"
  "$top/build/bench/clap/clap_block_bench" "$(clap_of "$top/build")" "$(clap_of "$tmp/reference-build")" --rounds 1 \
    $parts | grep '^output:'
done
