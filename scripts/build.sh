#!/usr/bin/env bash
# Configures and builds the release tree in build/ (pass extra CMake options as arguments).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$top/build" -j"$(nproc)"
