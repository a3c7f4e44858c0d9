#!/usr/bin/env bash
# Soak on demand: scripts/soak.sh HOURS [SEED] processes HOURS of audio offline (faster than real
# time) with random automation of every parameter, random notes and a moving transport, and fails
# on NaN or subnormal output, a stuck state or growing memory. CI runs one hour under ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
hours=${1:-24}
seed=${2:-1}
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target stavel_soak -j"$(nproc)"
"$top/build/tests/robustness/stavel_soak" "$hours" "$seed"
