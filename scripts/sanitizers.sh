#!/usr/bin/env bash
# Sanitizer runs, each in a clang build tree of its own:
#   1. the threaded tests with every library built under ThreadSanitizer (build-tsan/);
#   2. the libFuzzer targets (state loader, process driver, the VST 3 host's calls) with
#      AddressSanitizer and UndefinedBehaviorSanitizer over the whole plug-in (build-fuzz/), each for
#      a bounded time.
# STAVEL_FUZZ_SECONDS sets the time per fuzzer (default 60). New corpus entries stay in
# build-fuzz/corpus/; fuzz/corpus/ holds the small seed corpus that is kept in the repository, and
# fuzz/regressions/ the inputs that once found a fault, which every run replays first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${STAVEL_FUZZ_SECONDS:-60}
export CC=clang CXX=clang++

echo "== ThreadSanitizer: threaded tests"
cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAVEL_SANITIZER=thread \
  -DSTAVEL_BUILD_BENCH=OFF -DSTAVEL_BUILD_EDITOR=OFF -DSTAVEL_BUILD_VST3=OFF >/dev/null
cmake --build "$top/build-tsan" --target threads_tests -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$top/build-tsan/tests/threads/threads_tests"

echo "== libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top/fuzz" -B "$top/build-fuzz" >/dev/null
cmake --build "$top/build-fuzz" --target state_loader_fuzzer process_driver_fuzzer vst3_host_fuzzer -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
declare -A regressions=([vst3_host]="$top/fuzz/regressions/vst3")
for fuzzer in state_loader process_driver vst3_host; do
  echo "== ${fuzzer}_fuzzer for ${fuzz_seconds} s"
  work="$top/build-fuzz/corpus/$fuzzer"
  mkdir -p "$work"
  seeds=("$top/fuzz/corpus/$fuzzer")
  if [[ -d "${regressions[$fuzzer]:-}" ]]; then seeds+=("${regressions[$fuzzer]}"); fi
  (cd "$top/build-fuzz" && "./${fuzzer}_fuzzer" -max_total_time="$fuzz_seconds" -max_len=16384 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 "$work" "${seeds[@]}")
done
echo "== sanitizer runs passed"
