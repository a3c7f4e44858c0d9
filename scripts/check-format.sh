#!/usr/bin/env bash
# Fails when a C or C++ file of ours differs from what clang-format makes of it (.clang-format at
# the top). Fix with: scripts/check-format.sh --fix
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$format" ]]; then
    echo "check-format: clang-format not found (scripts/deps.sh installs it)" >&2
    exit 1
fi
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    "$format" -i --style=file "${files[@]}"
    exit 0
fi
bad=0
for f in "${files[@]}"; do
    if ! "$format" --style=file --dry-run -Werror "$f" 2>/dev/null; then
        echo "not formatted: $f"
        bad=1
    fi
done
if ((bad)); then
    echo "check-format: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
