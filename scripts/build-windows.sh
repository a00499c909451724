#!/usr/bin/env bash
# Cross-compiles the Windows VST3, the Standalone and marovine-render (Release, 64-bit, statically
# linked) with Debian's MinGW-w64, into build-windows/, and packages them: an installer and a zip of
# the bundle in build-windows/package/.
#
#   scripts/build-windows.sh [-DSOME_CMAKE_OPTION=... ...]
#
# Debian's JUCE takes libjpeg and libpng from the system, and the reverb wants FFTW; Debian has no
# MinGW builds of them, so they are built here once, as static libraries, from Debian's own source
# packages (apt-get source) into build-windows/mingw/, and kept there for later builds.
# The installer carries the user's manual, which the native build folder (MAROVINE_BUILD_DIR, default
# build/) makes first unless -DMAROVINE_MANUAL_FROM=<folder> names one.
# MAROVINE_WINDOWS_BUILD_DIR moves the project's build folder (the libraries stay where they are);
# MAROVINE_WINDOWS_TARGETS names other targets to build (default: the three programs and the packages);
# MAROVINE_WINDOWS_BENCHMARKS=1 builds Google Benchmark for MinGW too (bench/windows-stage.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_WINDOWS_BUILD_DIR:-$root/build-windows}
mingw=$root/build-windows/mingw
prefix=$mingw/prefix
toolchain=$root/cmake/MinGW-w64.cmake
jobs=$(nproc)

"$root/scripts/install-deps.sh" windows

# ---- Debian's sources -------------------------------------------------------------------------------
# apt-get source reads a private copy of the machine's apt sources (scripts/debian-sources.sh) and
# keeps its lists in build-windows/mingw/apt.
source "$root/scripts/debian-sources.sh"
apt_options=()
prepare_source_lists() {
    ((${#apt_options[@]} > 0)) && return
    rm -rf "$mingw/apt"
    private_source_lists "$mingw/apt"
    apt-get "${apt_options[@]}" -qq update
}

# Unpacks Debian's source of a package into build-windows/mingw/src/ and prints its folder (after
# prepare_source_lists): the
# newest version the sources list, or the next one when a mirror does not serve that one yet.
debian_source() {
    local package=$1 version folder versions
    rm -rf "$mingw/src/$package" "$mingw/src/$package.log"
    mkdir -p "$mingw/src/$package"
    mapfile -t versions < <(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V)
    for version in "${versions[@]}"; do
        if (cd "$mingw/src/$package" && apt-get "${apt_options[@]}" -qq source --only-source "$package=$version") \
                >> "$mingw/src/$package.log" 2>&1; then
            folder=$(find "$mingw/src/$package" -mindepth 1 -maxdepth 1 -type d)
            echo "$folder"
            return
        fi
        echo "build-windows.sh: $package $version cannot be fetched (log: $mingw/src/$package.log); trying the version before it" >&2
    done
    echo "build-windows.sh: no source of $package could be fetched" >&2
    return 1
}

# ---- The static MinGW libraries ----------------------------------------------------------------------
# Each library is built once: its recipe (what the function below runs) is recorded in the prefix,
# and a library whose recorded recipe matches is not built again.
build_library() {
    local name=$1 stamp=$prefix/recipes/$1 recipe
    recipe=$(declare -f "build_$name")
    if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe" ]]; then
        echo "== $name: built before ($prefix)"
        return
    fi
    local started=$SECONDS
    local source
    prepare_source_lists
    source=$(debian_source "$2")
    echo "== $name: building from Debian's source $(basename "$source")"
    # Started apart and waited for, so that errexit stops the recipe at its first failing step.
    "build_$name" "$source" > "$mingw/$name.log" 2>&1 &
    wait $! || { tail -n 40 "$mingw/$name.log" >&2; echo "build-windows.sh: building $name failed (log: $mingw/$name.log)" >&2; exit 1; }
    mkdir -p "$prefix/recipes"
    echo "$recipe" > "$stamp"
    echo "== $name: $((SECONDS - started)) s"
}

cmake_library() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMAROVINE_MINGW_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

# libjpeg-turbo: the library and its headers. Debian's JUCE includes the internal jpegint.h too, and
# declares the library inside a namespace of its own, where it needs jconfig.h's boolean type even
# after the Windows headers have defined theirs (the Windows jconfig.h skips it then).
build_jpeg() {
    local source=$1 build=$mingw/build/jpeg
    rm -rf "$build"
    cmake_library "$source" "$build" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    nice -n 5 cmake --build "$build" --parallel "$jobs" --target jpeg-static
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$build/libjpeg.a" "$prefix/lib/"
    cp "$source"/{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$prefix/include/"
    sed '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#/d}' "$build/jconfig.h" > "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
}

build_png() {
    local source=$1 build=$mingw/build/png
    rm -rf "$build"
    cmake_library "$source" "$build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    nice -n 5 cmake --build "$build" --parallel "$jobs" --target png_static
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$build/libpng16.a" "$prefix/lib/"
    cp "$source"/{png.h,pngconf.h} "$build/pnglibconf.h" "$prefix/include/"
}

# FFTW in single precision with its SSE2, AVX and AVX2 codelets (chosen at run time by what the
# processor has) and its thread-safe planner, with its own aligned allocator (MinGW's C library has
# no posix_memalign). GCC keeps the 64-bit Windows stack 16-byte aligned only, so AVX code that
# spills a vector to it could fault on an aligned move: the assembler writes every aligned vector
# move as an unaligned one (as for the project's own code, cmake/MinGW-w64.cmake).
build_fftw() {
    local source=$1 build=$mingw/build/fftw
    rm -rf "$build"
    mkdir -p "$build"
    (cd "$build" && "$source/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
        CC="ccache x86_64-w64-mingw32-gcc-posix -Wa,-muse-unaligned-vector-move" \
        --enable-float --enable-sse2 --enable-avx --enable-avx2 --enable-threads --enable-static --disable-shared \
        --disable-fortran --disable-doc --with-our-malloc \
        && nice -n 5 make -j"$jobs" && make install)
}

# Google Benchmark, for the benchmarks' Windows build only.
build_benchmark() {
    local source=$1 build=$mingw/build/benchmark
    rm -rf "$build"
    # Debian's source reads its version from the folder's name, not from git.
    cmake_library "$source" "$build" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DBENCHMARK_ENABLE_TESTING=OFF \
        -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF -DBUILD_SHARED_LIBS=OFF \
        -DGIT_VERSION="$(basename "$source" | sed 's/^benchmark-//')"
    nice -n 5 cmake --build "$build" --parallel "$jobs" --target benchmark benchmark_main
    cmake --install "$build"
}

build_library jpeg libjpeg-turbo
build_library png libpng1.6
build_library fftw fftw3
if [[ "${MAROVINE_WINDOWS_BENCHMARKS:-0}" == 1 ]]; then
    build_library benchmark benchmark
fi

# ---- The user's manual -------------------------------------------------------------------------------
# The installer carries the manual, which only a native build can make (its pictures come from the
# real window). Unless the caller names one (-DMAROVINE_MANUAL_FROM=...) or builds no package, the
# native build folder (MAROVINE_BUILD_DIR, default build/) makes it: just its manual's target,
# configured first as scripts/build.sh would when the folder has never been.
manual_options=()
needs_native_manual=1
for option in "$@"; do
    case ${option^^} in
        -DMAROVINE_MANUAL_FROM[=:]*|-DMAROVINE_PACKAGE=OFF|-DMAROVINE_PACKAGE:BOOL=OFF|-DMAROVINE_PACKAGE=0|-DMAROVINE_PACKAGE:BOOL=0)
            needs_native_manual=0 ;;
    esac
done
if ((needs_native_manual)); then
    native_build=${MAROVINE_BUILD_DIR:-$root/build}
    started=$SECONDS
    echo "== the user's manual: building it in $native_build"
    "$root/scripts/install-deps.sh" native
    (
        # The manual's pictures run the plug-in, which writes into the user's documents.
        source "$root/scripts/temporary-home.sh"
        if [[ ! -f "$native_build/CMakeCache.txt" ]]; then
            cmake -S "$root" -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=Release
        fi
        nice -n 5 cmake --build "$native_build" --parallel "$jobs" --target marovine_manual
    ) || { echo "build-windows.sh: the native build of the user's manual failed in $native_build" >&2; exit 1; }
    manual_options=("-DMAROVINE_MANUAL_FROM=$native_build/manual")
    echo "== the user's manual: $((SECONDS - started)) s"
fi

# ---- The project -------------------------------------------------------------------------------------
juce_config=$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$')
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMAROVINE_MINGW_PREFIX="$prefix" -DJUCE_DIR="$(dirname "$juce_config")" \
    -DMAROVINE_BUILD_TESTS=OFF -DMAROVINE_PACKAGE=ON "${manual_options[@]}" "$@"
read -r -a targets <<< "${MAROVINE_WINDOWS_TARGETS:-MarovineVerb_VST3 MarovineVerb_Standalone marovine-render marovine_windows_package}"
nice -n 5 cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"
