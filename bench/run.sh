#!/usr/bin/env bash
# Builds the benchmarks in their own Release folder and prints one markdown table: the chain's
# multiple of real time per configuration, with every setting moving against at rest, silence
# after the tail against noise, instances in turn against one alone, the reverb stage's cost
# against zita-convolver, the stage's time per block (also while Time brings new spaces into the
# pair), the heap one instance holds, its load time and prepareToPlay's time, what a further
# instance adds, and what loading a user's 5 s stereo response takes and adds to the state.
#
#   bench/run.sh [-DSOME_CMAKE_OPTION=... ...]
#
# BUILD_DIR (default build-bench, under the repository) and REPETITIONS (default 5; the table
# shows medians) adjust the run; BENCH_FILTER narrows it to matching benchmarks. The timed
# figures run pinned to one core, their repetitions interleaved so that a noisy moment spreads
# over all benchmarks instead of spoiling one ratio.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-build-bench}"
[[ "$build" = /* ]] || build="$repo/$build"
repetitions="${REPETITIONS:-5}"
filter="${BENCH_FILTER:-.}"

mkdir -p "$build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAROVINE_BUILD_BENCHMARKS=ON \
    -DMAROVINE_BUILD_TESTS=OFF -DMAROVINE_BUILD_TOOLS=OFF "$@" >"$build/bench-configure.log" 2>&1 \
    || { cat "$build/bench-configure.log" >&2; echo "run.sh: configuring $build failed" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target marovine-bench >"$build/bench-build.log" 2>&1 \
    || { tail -n 40 "$build/bench-build.log" >&2; echo "run.sh: building $build failed" >&2; exit 1; }

pin=()
if command -v taskset >/dev/null && taskset -c 0 true 2>/dev/null; then
    pin=(taskset -c 0)
else
    echo "run.sh: taskset cannot pin to core 0; running unpinned" >&2
fi

run() {
    local out="$1" pattern="$2"
    shift 2
    "$@" "$build/bin/marovine-bench" --benchmark_filter="$pattern" \
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$out" --benchmark_out_format=json >"$out.log" 2>&1 \
        || { tail -n 20 "$out.log" >&2; echo "run.sh: benchmark run failed" >&2; exit 1; }
}

# Load time is what a host sees, so it runs unpinned like one; everything timed against real
# time runs on one core.
run "$build/bench-timed.json" "^BM_(Chain|ChainMoving|ChainSilence|InstancesInTurn|ReverbStage|Zita|Equivalence|BlockTimes|EnteringBlockTimes|ZitaBlockTimes)/.*(${filter})" "${pin[@]}"
run "$build/bench-load.json" "^BM_(Construct|Prepare|LoadUserSpace).*(${filter})"
# Resident memory is read in a process of its own, where no earlier benchmark left memory behind.
run "$build/bench-instances.json" "^BM_FurtherInstance.*(${filter})"

python3 "$repo/bench/table.py" "$build/bench-timed.json" "$build/bench-load.json" "$build/bench-instances.json"
