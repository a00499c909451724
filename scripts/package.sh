#!/usr/bin/env bash
# Builds the Debian package marovine-verb_<version>-<revision>_<arch>.deb from a Release build in
# build/ (reusing what scripts/test.sh built) and prints its path. Needs help2man and dpkg-dev
# (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_BUILD_DIR:-$root/build}
source "$root/scripts/temporary-home.sh"

generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DMAROVINE_PACKAGE=ON >&2
cmake --build "$build_dir" --parallel "$(nproc)" --target MarovineVerb_VST3 MarovineVerb_LV2 MarovineVerb_Standalone \
    marovine-render marovine-analyse marovine_manual marovine_package_files >&2
# CPack writes the package into build/package/, where only the new one stays.
rm -f "$build_dir"/package/*.deb
(cd "$build_dir" && cpack --config CPackConfig.cmake > "$build_dir/package.log") || { cat "$build_dir/package.log" >&2; exit 1; }
packages=("$build_dir"/package/*.deb)
if [[ ${#packages[@]} -ne 1 || ! -f "${packages[0]}" ]]; then
    echo "package.sh: CPack did not write one package into $build_dir/package" >&2
    exit 1
fi
echo "${packages[0]}"
