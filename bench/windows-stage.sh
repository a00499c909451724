#!/usr/bin/env bash
# The reverb stage alone on Windows (the MinGW build of marovine-bench under Wine) against Linux, at
# 48 kHz and blocks 64, 256 and 1024: its CPU time per block (BM_ReverbStage) and its wall time per
# block, mean and 99th percentile (BM_BlockTimes). Builds the Linux benchmarks as bench/run.sh does
# and the Windows ones in build-windows-bench/, runs the two in turn, and prints one markdown table
# of the medians, the Windows ÷ Linux ratios, and the FFT and multiply-add each side ran.
#
#   bench/windows-stage.sh
#
# BUILD_DIR (default build-bench) is the Linux build; REPETITIONS (default 5) runs of each side,
# interleaved so that a noisy moment on the machine falls on both, each pinned to one core. Wine
# counts a process's CPU time in 10 ms ticks: over the half second or more a CPU figure runs, that
# moves it by 2 % at most.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/common.sh"
linux_build=${BUILD_DIR:-build-bench}
[[ "$linux_build" = /* ]] || linux_build="$root/$linux_build"
windows_build=$root/build-windows-bench
repetitions=${REPETITIONS:-5}
filter='^BM_(ReverbStage/rate:48000|BlockTimes)/'

build_linux_bench "$linux_build"
mkdir -p "$windows_build"
MAROVINE_WINDOWS_BUILD_DIR=$windows_build MAROVINE_WINDOWS_BENCHMARKS=1 MAROVINE_WINDOWS_TARGETS=marovine-bench \
    "$root/scripts/build-windows.sh" -DMAROVINE_BUILD_BENCHMARKS=ON -DMAROVINE_BUILD_TESTS=OFF \
    -DMAROVINE_BUILD_TOOLS=OFF -DMAROVINE_PACKAGE=OFF > "$windows_build/bench-build.log" 2>&1 \
    || { tail -n 30 "$windows_build/bench-build.log" >&2; echo "windows-stage.sh: the Windows build failed" >&2; exit 1; }

pin_to_one_core
start_wine
results=$windows_build/stage-runs
rm -rf "$results"
mkdir -p "$results"

# run_side JSON PATH PROGRAM...: one run of the stage's benchmarks into JSON, which the program
# knows as PATH (a Windows program by its Windows name).
run_side() {
    local out=$1 out_for_program=$2
    shift 2
    "${pin[@]}" "$@" --benchmark_filter="$filter" --benchmark_out="$out_for_program" --benchmark_out_format=json \
        > "$out.log" 2>&1 || { tail -n 20 "$out.log" >&2; echo "windows-stage.sh: $* failed" >&2; exit 1; }
}
for ((run = 1; run <= repetitions; ++run)); do
    linux_out=$results/linux-$run.json
    windows_out=$results/windows-$run.json
    run_side "$linux_out" "$linux_out" "$linux_build/bin/marovine-bench"
    run_side "$windows_out" "$(winepath --windows "$windows_out")" wine "$windows_build/bin/marovine-bench.exe"
done

# Importing table.py leaves no bytecode cache in the source tree.
PYTHONDONTWRITEBYTECODE=1 python3 "$root/bench/windows-stage.py" --linux "$results"/linux-*.json --windows "$results"/windows-*.json
