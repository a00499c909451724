#!/usr/bin/env bash
# Builds the benchmarks in their own Release folder and prints one markdown table: the chain's
# multiple of real time per configuration, with every setting moving against at rest, silence
# after the tail against noise, instances in turn against one alone, the reverb stage's cost
# against zita-convolver, the stage's time per block (also while Time brings new spaces into the
# pair, and while it sweeps over four users' 30 s true-stereo halls), the heap eight stages playing those
# halls hold, the heap one instance holds, its load time and prepareToPlay's time, what a further
# instance adds, what loading a user's 5 s stereo response takes and adds to the state, and what
# reshaping a 4 s hall takes and four shapes add to the state, and what a step, an undo and a
# redo of the undo history take with users' files in the spaces against without, what taking and
# giving the state takes with users' long files in it, and what
# preparing a user's 30 s response at the host rate takes in the resampler against the one before.
#
#   bench/run.sh [-DSOME_CMAKE_OPTION=... ...]
#
# BUILD_DIR (default build-bench, under the repository) and REPETITIONS (default 5; the table
# shows medians) adjust the run; BENCH_FILTER, an extended regular expression, narrows it to the
# benchmarks whose full names match (BlockTimes, block:256). The timed
# figures run pinned to one core, their repetitions interleaved so that a noisy moment spreads
# over all benchmarks instead of spoiling one ratio.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/common.sh"
build="${BUILD_DIR:-build-bench}"
[[ "$build" = /* ]] || build="$root/$build"
repetitions="${REPETITIONS:-5}"
filter="${BENCH_FILTER:-.}"

build_linux_bench "$build" "$@"
pin_to_one_core

# The benchmarks whose names match both the group's pattern and BENCH_FILTER, as one exact
# pattern (the library's extended regular expressions cannot ask for both at once); nothing when
# none do.
select_benchmarks() {
    local names
    names=$("$build/bin/marovine-bench" --benchmark_list_tests | grep -E -- "$1" | grep -E -- "$filter" | paste -sd '|') || true
    [[ -z "$names" ]] || echo "^(${names})\$"
}

# run OUTPUT GROUP [PREFIX...]: the group's benchmarks, repeated and interleaved, their JSON in
# OUTPUT (empty when none is selected), run through the prefix command.
run() {
    local out="$1" pattern
    pattern=$(select_benchmarks "$2")
    shift 2
    : > "$out"
    [[ -n "$pattern" ]] || return 0
    "$@" "$build/bin/marovine-bench" --benchmark_filter="$pattern" \
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$out" --benchmark_out_format=json >"$out.log" 2>&1 \
        || { tail -n 20 "$out.log" >&2; echo "run.sh: benchmark run failed" >&2; exit 1; }
}

# Load time is what a host sees, so it runs unpinned like one; everything timed against real
# time runs on one core.
run "$build/bench-timed.json" "^BM_(Chain|ChainMoving|ChainSilence|InstancesInTurn|ReverbStage|Zita|Equivalence|BlockTimes|EnteringBlockTimes|ZitaBlockTimes|BigHallsSweepBlockTimes|UserHall)/" "${pin[@]}"
run "$build/bench-load.json" "^BM_(Construct|Prepare|LoadUserSpace|ShapeUserHall|ShapedState)"
# The undo history's cost on the message thread, pinned as the timed figures are.
run "$build/bench-history.json" "^BM_History" "${pin[@]}"
# What a host's message thread waits for when it takes or gives the state, unpinned as a host runs.
run "$build/bench-state.json" "^BM_(GetState|SetState)/"
# The resampler against the one before it, pinned as the timed figures are.
run "$build/bench-resampler.json" "^BM_Resample/" "${pin[@]}"
# Resident memory is read in a process of its own, where no earlier benchmark left memory behind.
run "$build/bench-instances.json" "^BM_(FurtherInstance|BigHallsInstances)"

python3 "$root/bench/table.py" "$build/bench-timed.json" "$build/bench-load.json" "$build/bench-history.json" "$build/bench-state.json" "$build/bench-resampler.json" "$build/bench-instances.json"
