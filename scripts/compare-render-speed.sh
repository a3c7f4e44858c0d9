#!/usr/bin/env bash
# Times stavel-render against two everyday tools on one hour of stereo 48 kHz 16-bit bass, in one
# run, so the figures share a machine and a moment:
#   stavel-render                 the levelled file (16-bit WAV, as the input), notes found first
#     its two passes alone:       finding the notes (--write-midi only), then levelling at them
#                                 (--midi with the notes found, as the default run does)
#   stavel-render --realtime      the plug-in's own path: parts where its tracker finds them
#   ffmpeg -af dynaudnorm         a dynamic loudness normaliser: the pace to match
#   sox IN OUT                    a plain copy: the cost of reading and writing the file alone
# ffmpeg and sox are installed here (apt-get) when missing; CI neither needs nor installs them.
# Each tool runs RUNS times (default 3) and the best wall-clock time counts.
#   usage: scripts/compare-render-speed.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-3}
render=$build/tools/render/stavel-render
[ -x "$render" ] || { echo "no $render: build first (scripts/build.sh)" >&2; exit 1; }

missing=()
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
command -v sox >/dev/null || missing+=(sox)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]} for the comparison"
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/stavel-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$top/scripts/make_example.py" --hour "$work" >/dev/null
hour=$work/bass_line_hour.wav

# Best of $runs wall-clock seconds of a command.
best_seconds() {
  local best="" t start end
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.2f' "$best"
}

stavel=$(best_seconds "$render" -q "$hour" "$work/stavel.wav")
finding=$(best_seconds "$render" -q "$hour" --write-midi "$work/notes.mid")
levelling=$(best_seconds "$render" -q "$hour" "$work/levelled.wav" --midi "$work/notes.mid" --set source=MIDI \
  --set segment=Notes)
realtime=$(best_seconds "$render" -q "$hour" "$work/realtime.wav" --realtime)
dynaudnorm=$(best_seconds ffmpeg -nostdin -y -loglevel error -i "$hour" -af dynaudnorm "$work/dynaudnorm.wav")
copy=$(best_seconds sox "$hour" "$work/copy.wav")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "one hour of stereo 48 kHz 16-bit audio, best of $runs, $(nproc) cores:"
printf '  %-26s %7s s   %5sx dynaudnorm   %5sx sox copy\n' "stavel-render" "$stavel" "$(ratio "$stavel" "$dynaudnorm")" "$(ratio "$stavel" "$copy")"
printf '  %-26s %7s s   %5sx dynaudnorm   %5sx sox copy\n' "  finding the notes" "$finding" "$(ratio "$finding" "$dynaudnorm")" "$(ratio "$finding" "$copy")"
printf '  %-26s %7s s   %5sx dynaudnorm   %5sx sox copy\n' "  levelling at them" "$levelling" "$(ratio "$levelling" "$dynaudnorm")" "$(ratio "$levelling" "$copy")"
printf '  %-26s %7s s   %5sx dynaudnorm   %5sx sox copy\n' "stavel-render --realtime" "$realtime" "$(ratio "$realtime" "$dynaudnorm")" "$(ratio "$realtime" "$copy")"
printf '  %-26s %7s s   %5sx dynaudnorm   %5sx sox copy\n' "ffmpeg -af dynaudnorm" "$dynaudnorm" "1.00" "$(ratio "$dynaudnorm" "$copy")"
printf '  %-26s %7s s   %5sx dynaudnorm   %5sx sox copy\n' "sox copy" "$copy" "$(ratio "$copy" "$dynaudnorm")" "1.00"
