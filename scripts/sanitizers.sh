#!/usr/bin/env bash
# Sanitizer runs, each in a clang build tree of its own:
#   1. ThreadSanitizer (build-tsan/): the threaded tests, and the renderer's tests, whose runs read
#      ahead and write behind on threads of their own;
#   2. AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer (build-asan/): the
#      renderer's tests, the .clap they load and the stavel-render they start included;
#   3. the libFuzzer targets (state loader, process driver, the VST 3 host's calls, the renderer's
#      Standard MIDI File reader and its audio-file front end) with AddressSanitizer and
#      UndefinedBehaviorSanitizer over the whole plug-in (build-fuzz/), each for a bounded time.
# STAVEL_FUZZ_SECONDS sets the time per fuzzer (default 60); STAVEL_SANITIZER_BUILDS the folder
# that holds the three build trees (default: the repository). New corpus entries stay in
# build-fuzz/corpus/, the first corpus folder each fuzzer is given, as libFuzzer writes there;
# fuzz/corpus/ holds the small seed corpora kept in the repository, and fuzz/regressions/ the
# inputs that once found a fault, which every run replays first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
builds=${STAVEL_SANITIZER_BUILDS:-$top}
jobs=$(nproc)
fuzz_seconds=${STAVEL_FUZZ_SECONDS:-60}
export CC=clang CXX=clang++
# The GCC builds (scripts/build.sh, the Windows build) are the warnings gate; clang's own warnings
# do not stop these runs.
unset STAVEL_WARNINGS_AS_ERRORS
sanitized_trees=(-DSTAVEL_BUILD_BENCH=OFF -DSTAVEL_BUILD_EDITOR=OFF -DSTAVEL_BUILD_VST3=OFF)

echo "== ThreadSanitizer: threaded tests and the renderer's tests"
cmake -S "$top" -B "$builds/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAVEL_SANITIZER=thread \
  "${sanitized_trees[@]}" >/dev/null
cmake --build "$builds/build-tsan" --target threads_tests render_tests stavel_render stavel_clap -j"$jobs"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$builds/build-tsan/tests/threads/threads_tests"
"$builds/build-tsan/tests/render/render_tests"
unset TSAN_OPTIONS

echo "== AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer: the renderer's tests"
cmake -S "$top" -B "$builds/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAVEL_SANITIZER=address \
  "${sanitized_trees[@]}" >/dev/null
cmake --build "$builds/build-asan" --target render_tests stavel_render stavel_clap -j"$jobs"
# No leak suppression: in a sanitizer build the .clap takes the process's C++ runtime (see
# cmake/module_exports.cmake), so nothing of it is lost when the tests unload it.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$builds/build-asan/tests/render/render_tests"

echo "== libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer"
fuzzers=(state_loader process_driver vst3_host midi_file audio_file)
cmake -S "$top/fuzz" -B "$builds/build-fuzz" >/dev/null
cmake --build "$builds/build-fuzz" --target "${fuzzers[@]/%/_fuzzer}" -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
declare -A regressions=([vst3_host]="$top/fuzz/regressions/vst3" [audio_file]="$top/fuzz/regressions/audio_file")
for fuzzer in "${fuzzers[@]}"; do
  echo "== ${fuzzer}_fuzzer for ${fuzz_seconds} s"
  work="$builds/build-fuzz/corpus/$fuzzer"
  mkdir -p "$work"
  seeds=("$top/fuzz/corpus/$fuzzer")
  if [[ -d "${regressions[$fuzzer]:-}" ]]; then seeds+=("${regressions[$fuzzer]}"); fi
  (cd "$builds/build-fuzz" && "./${fuzzer}_fuzzer" -max_total_time="$fuzz_seconds" -max_len=16384 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 "$work" "${seeds[@]}")
done
echo "== sanitizer runs passed"
