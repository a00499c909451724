# Sourced by the benchmark scripts: the Linux benchmarks' build, the pinning of timed runs, and a
# Wine for the Windows builds. The sourcing script sets root to the repository.

# build_release FOLDER "TARGET..." [-DSOME_CMAKE_OPTION=...]: the targets in Release in FOLDER,
# with the benchmarks and without the tests and tools unless the options say otherwise (a later
# option wins), the logs beside them.
build_release() {
    local build=$1 caller targets
    read -r -a targets <<<"$2"
    caller=$(basename "$0")
    shift 2
    mkdir -p "$build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAROVINE_BUILD_BENCHMARKS=ON \
        -DMAROVINE_BUILD_TESTS=OFF -DMAROVINE_BUILD_TOOLS=OFF "$@" >"$build/bench-configure.log" 2>&1 \
        || { cat "$build/bench-configure.log" >&2; echo "$caller: configuring $build failed" >&2; exit 1; }
    nice -n 5 cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >"$build/bench-build.log" 2>&1 \
        || { tail -n 40 "$build/bench-build.log" >&2; echo "$caller: building $build failed" >&2; exit 1; }
}

# build_linux_bench FOLDER [-DSOME_CMAKE_OPTION=...]: marovine-bench in Release in FOLDER/bin.
build_linux_bench() {
    local build=$1
    shift
    build_release "$build" marovine-bench "$@"
}

# Sets the array pin to the command that runs a program on core 0, or to nothing where taskset
# cannot pin (a container's CPU set without core 0).
pin_to_one_core() {
    pin=()
    if command -v taskset >/dev/null && taskset -c 0 true 2>/dev/null; then
        pin=(taskset -c 0)
    else
        echo "$(basename "$0"): taskset cannot pin to core 0; running unpinned" >&2
    fi
}

# A new Wine prefix in a temporary HOME, and a persistent server, as on a desktop where Wine already
# runs: the runs time the program, not Wine's start. The server ends with the script, failed or not,
# before its prefix goes. The prefix is thrown away, so the benchmarks may move its documents folder
# (tests/support/TemporaryHome.h).
start_wine() {
    source "$root/scripts/temporary-home.sh"
    trap 'wineserver --kill 2>/dev/null || true; rm -rf "$temporary_home"' EXIT
    export WINEPREFIX="$HOME/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" MAROVINE_DISPOSABLE_PROFILE=1
    wineboot --init > /dev/null 2>&1
    wineserver --wait
    wineserver --persistent
}
