#!/usr/bin/env bash
# Fetches the CLAP headers the CLAP plug-in is built from: Debian has no package of them, but
# Debian's source package of qtractor carries the official ones, with their MIT licence. They are
# unpacked into a cache folder outside the sources (build-deps/clap/, or the folder given), and
# kept there for later builds; the configure finds them there (cmake/Clap.cmake).
#
#   scripts/fetch-clap-headers.sh [folder]
#
# Leaves the machine's apt setup as it is: apt-get reads a private copy of its sources, turned
# into deb-src entries, as scripts/build-windows.sh does for its libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-$root/build-deps/clap}

package=qtractor
version=0.9.31-1
tarball=qtractor_0.9.31.orig.tar.gz
tarball_sha256=deff37ac0e7c35ee3eb5ca59dc63d2eb029eacb1c998ace0df84516ea90fcb4f
inside=qtractor-0.9.31/src/clap
clap_version=1.1.6

# The version the headers say they are, as "major.minor.revision".
headers_version() {
    sed -n 's/^#define CLAP_VERSION_\(MAJOR\|MINOR\|REVISION\) \([0-9]*\).*/\2/p' "$1/include/clap/version.h" | paste -sd .
}

if [[ -f "$cache/include/clap/clap.h" && -f "$cache/LICENSE" && "$(headers_version "$cache")" == "$clap_version" ]]; then
    echo "CLAP $clap_version headers: in $cache"
    exit 0
fi

# apt's download user (_apt) must be able to read and write the temporary folders.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/download"
source "$root/scripts/debian-sources.sh"
private_source_lists "$work/apt"
# No package caches: the lists are read once.
apt_options+=(-o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
chmod -R a+rwX "$work"

echo "Fetching the CLAP $clap_version headers from Debian's source of $package $version"
apt-get "${apt_options[@]}" -qq update
(cd "$work/download" && apt-get "${apt_options[@]}" -qq source --download-only "$package=$version") > "$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    echo "fetch-clap-headers.sh: Debian's source of $package $version could not be fetched" >&2
    exit 1
}

if [[ "$(sha256sum "$work/download/$tarball" | cut -d ' ' -f 1)" != "$tarball_sha256" ]]; then
    echo "fetch-clap-headers.sh: $tarball is not the one the headers were checked in (sha256 differs)" >&2
    exit 1
fi
tar -xzf "$work/download/$tarball" -C "$work" "$inside/include" "$inside/LICENSE"
if [[ "$(headers_version "$work/$inside")" != "$clap_version" ]]; then
    echo "fetch-clap-headers.sh: the headers in $tarball are CLAP $(headers_version "$work/$inside"), not $clap_version" >&2
    exit 1
fi
grep -q "MIT License" "$work/$inside/LICENSE" || { echo "fetch-clap-headers.sh: the headers' licence is not the MIT licence" >&2; exit 1; }

rm -rf "$cache"
mkdir -p "$(dirname "$cache")"
mv "$work/$inside" "$cache"
chmod -R a+rX,go-w "$cache"
echo "CLAP $clap_version headers: in $cache"
