#!/usr/bin/env bash
# Replays the committed fuzzing regressions, then fuzzes the state restore, the preset file loader,
# the reader of users' impulse-response files and the reader of the copies that states carry, for
# the given time each (seconds, default 1800), with the fuzzers of the address-sanitizer build
# (scripts/sanitize.sh builds them). CI runs a minute each; run longer ones before a release.
# A failing input is left in the build's fuzzing folder: commit it under
# tests/fuzz/regressions/<fuzzer>/ with the fix that makes it pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_SANITIZE_BUILD_DIR:-$root/build-sanitize}
fuzz_seconds=${1:-1800}

fuzzers=(StateFuzzer PresetFileFuzzer UserImpulseFuzzer StoredImpulseFuzzer)
for binary in "${fuzzers[@]}" marovine-state-seeds marovine-impulse-seeds; do
    binary="$build_dir/tests/fuzz/$binary"
    [[ -x "$binary" ]] || { echo "error: $binary is missing: run scripts/sanitize.sh first" >&2; exit 1; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The fuzzers write their user folders under a temporary HOME of their own.
fuzz_dir="$build_dir/fuzzing"
rm -rf "$fuzz_dir"
for fuzzer in "${fuzzers[@]}"; do mkdir -p "$fuzz_dir/$fuzzer"; done
"$build_dir/tests/fuzz/marovine-state-seeds" "$fuzz_dir/StateFuzzer"
cp "$root"/resources/presets/*.preset "$fuzz_dir/PresetFileFuzzer/"
"$build_dir/tests/fuzz/marovine-impulse-seeds" "$fuzz_dir/UserImpulseFuzzer"
"$build_dir/tests/fuzz/marovine-impulse-seeds" --stored "$fuzz_dir/StoredImpulseFuzzer"

for fuzzer in "${fuzzers[@]}"; do
    regressions="$root/tests/fuzz/regressions/$fuzzer"
    if compgen -G "$regressions/*" >/dev/null; then
        echo "== $fuzzer: replaying regressions"
        "$build_dir/tests/fuzz/$fuzzer" "$regressions"/*
    fi
done

# The targets fuzz side by side, one core each.
echo "== fuzzing ${fuzzers[*]} for $fuzz_seconds s each"
pids=()
for fuzzer in "${fuzzers[@]}"; do
    "$build_dir/tests/fuzz/$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$fuzz_dir/$fuzzer-" "$fuzz_dir/$fuzzer" > "$fuzz_dir/$fuzzer.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!fuzzers[@]}"; do
    fuzzer=${fuzzers[$i]}
    if wait "${pids[$i]}"; then
        echo "== $fuzzer"
        grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|stat::" "$fuzz_dir/$fuzzer.log"
    else
        tail -n 60 "$fuzz_dir/$fuzzer.log"
        echo "error: $fuzzer found a failing input: $(ls "$fuzz_dir/$fuzzer"-* 2>/dev/null)" >&2
        failed=1
    fi
done
exit "$failed"
