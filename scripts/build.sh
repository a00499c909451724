#!/usr/bin/env bash
# Configures and builds everything (plug-in formats, tools, tests) in build/, Release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_BUILD_DIR:-$root/build}

generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi

cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
