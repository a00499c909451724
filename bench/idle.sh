#!/usr/bin/env bash
# What one loaded instance costs while nothing plays and no window is open: the LV2 loaded and
# activated by lilv in a host of no threads of its own (tests/lv2/IdleHost.cpp), which plays
# nothing; after its settling it counts, for IDLE_SECONDS (default 30), the context switches
# (wake-ups) and the CPU time of the threads the plug-in brought. Built twice, with the framework's
# idle threads mended (the product) and unmended (-DMAROVINE_IDLE_MENDS=OFF, the framework as it
# comes), and printed as one markdown table.
#
#   bench/idle.sh [-DSOME_CMAKE_OPTION=... ...]
#
# BUILD_DIR (default build-bench-idle, under the repository) names the mended build; the unmended
# one is beside it, with "-unmended" appended.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/common.sh"
source "$root/scripts/temporary-home.sh"
build="${BUILD_DIR:-build-bench-idle}"
[[ "$build" = /* ]] || build="$root/$build"
idle_seconds="${IDLE_SECONDS:-30}"
# As the host-level test waits: the framework's parameter state slows its timer over five seconds.
settle_milliseconds=6000

# build FOLDER MENDED [-DSOME_CMAKE_OPTION=...]: the LV2 bundle and the idle host in FOLDER.
build_idle() {
    local folder=$1 mended=$2
    shift 2
    build_release "$folder" "MarovineVerb_LV2 lv2-idle-host" -DMAROVINE_BUILD_BENCHMARKS=OFF -DMAROVINE_BUILD_TESTS=ON \
        -DMAROVINE_MANUAL=OFF -DMAROVINE_IDLE_MENDS="$mended" "$@"
}

# measure FOLDER: "<wake-ups a second> <percent of a core>" of one idle instance.
measure() {
    local folder=$1 uri output
    uri=$(sed -n 's/^<\(.*\)>$/\1/p' "$folder/MarovineVerb_artefacts/Release/LV2/Marovine Verb.lv2/manifest.ttl" | head -n 1)
    local run=(env LV2_PATH="$folder/MarovineVerb_artefacts/Release/LV2" "$folder/tests/lv2-idle-host" "$uri" "$settle_milliseconds" "$((idle_seconds * 1000))")
    # The plug-in's message thread opens a display connection.
    [[ -n "${DISPLAY:-}" ]] || run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
    output=$("${run[@]}") || { echo "idle.sh: the idle host failed in $folder" >&2; exit 1; }
    awk '{ printf "%.1f %.3f\n", $1 / $3, 100 * $2 / $3 }' <<<"$output"
}

build_idle "$build" ON "$@"
build_idle "$build-unmended" OFF "$@"
read -r mended_wakes mended_cpu < <(measure "$build")
read -r unmended_wakes unmended_cpu < <(measure "$build-unmended")

echo "| One idle instance (LV2, ${idle_seconds} s, no window) | Wake-ups a second | CPU (% of a core) |"
echo "|---|---:|---:|"
echo "| framework unmended | $unmended_wakes | $unmended_cpu |"
echo "| mended | $mended_wakes | $mended_cpu |"
