#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need. Safe to run again.
#   scripts/install-deps.sh           the native build, its tests and tools
#   scripts/install-deps.sh windows   the Windows build from Linux and its checks (scripts/build-windows.sh)
set -euo pipefail

case "${1:-native}" in
    native) packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source lv2-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libfftw3-dev libzita-convolver-dev
    clang libclang-rt-14-dev
    xvfb xauth xdotool
    ardour lilv-utils liblilv-dev
    qtractor jackd2 python3
    help2man dpkg-dev lintian desktop-file-utils
    pandoc
)
        ;;
    # Debian's JUCE and juceaide, the MinGW-w64 compilers and zlib, what builds the static libraries
    # from their Debian sources, Wine to run the checks, NSIS for the installer, sox to compare renders.
    windows) packages=(
    cmake ninja-build pkg-config ccache juce-modules-source dpkg-dev make
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    wine64 wine xvfb xauth
    nsis sox
)
        ;;
    *)
        echo "usage: $0 [native|windows]" >&2
        exit 2
        ;;
esac

# The CLAP headers, which Debian carries only inside a source package (build-deps/clap/).
"$(dirname "$0")/fetch-clap-headers.sh"

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    echo "All build packages are installed."
    exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "error: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
