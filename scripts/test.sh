#!/usr/bin/env bash
# Builds everything and runs every test. GUI and hosting tests need a display: without one, the
# tests run inside a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_BUILD_DIR:-$root/build}

# The build and the tests run under a temporary HOME.
source "$root/scripts/temporary-home.sh"

"$root/scripts/build.sh"

run=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600)
if [[ -z "${DISPLAY:-}" ]]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}"
