#!/usr/bin/env bash
# By hand, not in CI (about 8 GB of disk, a minute or more): a float render of a 4-hour stereo
# 48 kHz file passes 4 GiB of data, so stavel-render must write RF64 and every frame must be
# announced in its ds64 chunk (a plain WAV header would wrap at 4 GiB and read as 53 minutes).
#   usage: scripts/check-long-wav.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
render=$build/tools/render/stavel-render
[ -x "$render" ] || { echo "no $render: build first (scripts/build.sh)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/stavel-long.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$top/scripts/make_example.py" --hour "$work" >/dev/null
# Four hours: the hour's data four times over (16-bit, 2.8 GB: still a plain WAV).
python3 - "$work/bass_line_hour.wav" "$work/four_hours.wav" <<'EOF'
import sys, wave
with wave.open(sys.argv[1], "rb") as src:
    params = src.getparams()
    data = src.readframes(src.getnframes())
with wave.open(sys.argv[2], "wb") as dst:
    dst.setparams(params)
    for _ in range(4):
        dst.writeframes(data)
EOF

"$render" -q --format float "$work/four_hours.wav" "$work/levelled.wav"

python3 - "$work/levelled.wav" <<'EOF'
import struct, sys
path = sys.argv[1]
with open(path, "rb") as f:
    head = f.read(4096)
want_frames = 4 * 3600 * 48000
if head[:4] != b"RF64":
    sys.exit(f"FAIL: {path} starts with {head[:4]!r}, not RF64")
at = head.find(b"ds64")
riff_size, data_size, sample_count = struct.unpack_from("<QQQ", head, at + 8)
frames = data_size // 8  # stereo float
print(f"RF64, data {data_size} bytes = {frames} frames = {frames / 48000 / 3600:.3f} h")
if frames != want_frames:
    sys.exit(f"FAIL: {frames} frames announced, {want_frames} expected")
print("ok: the 4-hour float render is RF64 and announces every frame")
EOF
