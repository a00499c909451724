#!/usr/bin/env bash
# The CLAP against the VST3 for the same settings, side by side in one run (bench/FormatsBenchmark.cpp):
# builds both formats and marovine-format-bench in their own Release folder, with the framework's
# VST3 hosting compiled in (a build with tests), and prints each one's multiple of real time and the
# CLAP's time per block against the VST3's.
#
#   bench/formats.sh [-DSOME_CMAKE_OPTION=... ...]
#
# BUILD_DIR (default build-bench-formats, under the repository) and REPETITIONS (default 5; the
# table shows medians) adjust the run, which is pinned to one core, its repetitions interleaved.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/common.sh"
build="${BUILD_DIR:-build-bench-formats}"
[[ "$build" = /* ]] || build="$root/$build"
repetitions="${REPETITIONS:-5}"

build_release "$build" marovine-format-bench -DMAROVINE_BUILD_TESTS=ON "$@"
pin_to_one_core

results="$build/formats.json"
"${pin[@]}" "$build/bin/marovine-format-bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=json > "$build/formats.log"

python3 - "$results" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
vst3, clap = runs["Formats/VST3"], runs["Formats/CLAP"]
print("| format | time per block of 256 at 48 kHz (us, median) | multiple of real time |")
print("|---|---|---|")
for name, run in (("VST3", vst3), ("CLAP", clap)):
    print(f"| {name} | {run['real_time']:.1f} | {run['xRealtime']:.0f} |")
print(f"\nThe CLAP takes {clap['real_time'] / vst3['real_time']:.3f} times the VST3's time per block.")
PY
