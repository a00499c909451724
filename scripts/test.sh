#!/usr/bin/env bash
# Builds everything and runs every test. GUI and hosting tests need a display: without one, the
# tests run inside a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_BUILD_DIR:-$root/build}

# Building runs the plug-in once (the LV2 manifest generator instantiates it), and the plug-in
# writes its impulse responses into the user's documents. The build and the tests get a temporary
# HOME so that running the tests leaves the real one alone; the compiler cache stays where it was.
if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir)}"
fi
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"

"$root/scripts/build.sh"

run=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600)
if [[ -z "${DISPLAY:-}" ]]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}"
