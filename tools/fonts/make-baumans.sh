#!/usr/bin/env bash
# Rebuilds resources/fonts/Baumans-Regular.ttf and its licence from the pinned Fontsource package.
# The package ships only web fonts; Debian's fontTools turns the WOFF back into TrueType. The head
# table's time stamp is kept as shipped so that the output is the same on every run.
set -euo pipefail

version="5.3.0"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$(cd "$here/../.." && pwd)/resources/fonts}"
python=/usr/bin/python3

fail() { echo "make-baumans: $*" >&2; exit 1; }

command -v npm >/dev/null || fail "npm is not installed"
"$python" -c "import fontTools.ttLib" 2>/dev/null || fail "python3-fonttools is not installed (apt-get install python3-fonttools)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@fontsource/baumans@$version" >/dev/null) || fail "npm pack @fontsource/baumans@$version failed"
tar -xzf "$work/fontsource-baumans-$version.tgz" -C "$work" || fail "cannot unpack the package"

woff="$work/package/files/baumans-latin-400-normal.woff"
[[ -f "$woff" ]] || fail "the package has no $(basename "$woff")"
[[ -f "$work/package/LICENSE" ]] || fail "the package has no LICENSE"

"$python" - "$woff" "$work/Baumans-Regular.ttf" <<'PY' || fail "conversion to TrueType failed"
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], recalcTimestamp=False)
if font["name"].getDebugName(1) != "Baumans":
    sys.exit("not the Baumans family")
font.flavor = None
font.save(sys.argv[2], reorderTables=True)
PY

mkdir -p "$out"
cp "$work/Baumans-Regular.ttf" "$out/Baumans-Regular.ttf"
cp "$work/package/LICENSE" "$out/OFL.txt"
echo "make-baumans: wrote $out/Baumans-Regular.ttf ($(wc -c < "$out/Baumans-Regular.ttf") bytes) and OFL.txt"
