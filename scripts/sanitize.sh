#!/usr/bin/env bash
# The sanitizer configurations, built with Clang beside the plain build:
#   scripts/sanitize.sh [address]   AddressSanitizer and UndefinedBehaviorSanitizer: the test suite,
#                                   then the fuzzing regressions and a bounded fuzzing run of each
#                                   target (FUZZ_SECONDS each, default 60; see scripts/fuzz.sh)
#   scripts/sanitize.sh thread      ThreadSanitizer: the test suite, whose tests build, restore and
#                                   process instances on several threads at once
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-address}

case "$mode" in
    address)
        build_dir=${MAROVINE_SANITIZE_BUILD_DIR:-$root/build-sanitize}
        options=(-DMAROVINE_SANITIZE=ON -DMAROVINE_BUILD_FUZZERS=ON)
        targets=(marovine_unit_tests StateFuzzer PresetFileFuzzer UserImpulseFuzzer StoredImpulseFuzzer marovine-state-seeds marovine-impulse-seeds)
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        ;;
    thread)
        build_dir=${MAROVINE_TSAN_BUILD_DIR:-$root/build-tsan}
        options=(-DMAROVINE_SANITIZE_THREADS=ON)
        targets=(marovine_unit_tests)
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
        ;;
    *)
        echo "usage: $0 [address|thread]" >&2
        exit 2
        ;;
esac

generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
# -O1 with line tables: quick to build, fast enough to run, readable reports.
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${options[@]}"
# The plug-in bundles are checked by the plain build; here the code under the sanitizers. The
# host-level programs (named Host... or Lv2..., whose tests are named HostTest), which load the
# bundles, are not built.
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"

run=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 900 -E "^(Host|Lv2)")
if [[ -z "${DISPLAY:-}" ]]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}"

if [[ "$mode" == address ]]; then
    MAROVINE_SANITIZE_BUILD_DIR="$build_dir" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
fi
