#!/usr/bin/env bash
# The example a new user sees levelled (install.sh's last step): generates the bass line with
# switch-ups into FOLDER with our own script and levels it through the .clap, loaded as a DAW
# loads it, with a report and a chart; prints the run's summary.
# usage: level-example.sh STAVEL_RENDER STAVEL_CLAP FOLDER
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
render=$1
clap=$2
folder=$3
python3 "$top/scripts/make_example.py" "$folder" >/dev/null
"$render" --plugin "$clap" --set segment=Notes --set target=-22 \
  --chart "$folder/bass_line_levelled.svg" --report-csv "$folder/bass_line_levelled.csv" \
  "$folder/bass_line.wav" "$folder/bass_line_levelled.wav"
