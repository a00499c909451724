#!/usr/bin/env bash
# The second configuration: Clang with AddressSanitizer and UndefinedBehaviorSanitizer. Builds and
# runs the test suite, replays the committed fuzzing regressions, then fuzzes the state restore and
# the preset file loader for a bounded time each (FUZZ_SECONDS, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_SANITIZE_BUILD_DIR:-$root/build-sanitize}
fuzz_seconds=${FUZZ_SECONDS:-60}

generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
# -O1 with line tables: quick to build, fast enough to run, readable reports.
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMAROVINE_SANITIZE=ON -DMAROVINE_BUILD_FUZZERS=ON
# The plug-in bundles are checked by the plain build; here the code under the sanitizers.
cmake --build "$build_dir" --parallel "$(nproc)" --target marovine_unit_tests StateFuzzer PresetFileFuzzer marovine-state-seeds

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 900 -E "^HostTest")
if [[ -z "${DISPLAY:-}" ]]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}"

fuzz_dir="$build_dir/fuzzing"
rm -rf "$fuzz_dir"
mkdir -p "$fuzz_dir/StateFuzzer" "$fuzz_dir/PresetFileFuzzer"
"$build_dir/tests/fuzz/marovine-state-seeds" "$fuzz_dir/StateFuzzer"
cp "$root"/resources/presets/*.preset "$fuzz_dir/PresetFileFuzzer/"

for fuzzer in StateFuzzer PresetFileFuzzer; do
    binary="$build_dir/tests/fuzz/$fuzzer"
    regressions="$root/tests/fuzz/regressions/$fuzzer"
    if compgen -G "$regressions/*" >/dev/null; then
        echo "== $fuzzer: replaying regressions"
        "$binary" "$regressions"/*
    fi
    echo "== $fuzzer: fuzzing for $fuzz_seconds s"
    log="$fuzz_dir/$fuzzer.log"
    if ! "$binary" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$fuzz_dir/$fuzzer-" \
        "$fuzz_dir/$fuzzer" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "error: $fuzzer found a failing input: $(ls "$fuzz_dir/$fuzzer"-* 2>/dev/null)" >&2
        exit 1
    fi
    grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|stat::" "$log"
done
