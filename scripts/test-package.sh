#!/usr/bin/env bash
# Builds the Debian package and checks it as a user's system sees it: lintian finds no errors; once
# installed with dpkg, Ardour's VST3 scanner finds the plug-in in /usr/lib/vst3 with the identity
# of the built bundle, lv2info finds the LV2 by its URI in /usr/lib/lv2, Ardour lists both formats'
# factory presets (the VST3's from /usr/share/vst3/presets), marovine-render runs from /usr/bin,
# the desktop entry validates and the manual is where its doc-base entry says; after dpkg -r nothing
# of the package is left. Installs
# system-wide, so it needs root or sudo, and refuses to run over an installed marovine-verb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_BUILD_DIR:-$root/build}

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
# Everything here, the tools run from the package included, works under a temporary HOME.
source "$root/scripts/temporary-home.sh"

package=$("$root/scripts/package.sh" | tail -n 1)
name=$(dpkg-deb --field "$package" Package)
echo "== $package"
dpkg-deb --field "$package" Version Depends | sed 's/^/   /'

source "$root/scripts/checks.sh"

lintian_log="$build_dir/package/lintian.log"
lintian --tag-display-limit 0 "$package" > "$lintian_log" 2>&1 || true
sed 's/^/   /' "$lintian_log"
check "lintian reports no errors" bash -c "! grep -q '^E:' '$lintian_log'"

if dpkg-query --show --showformat='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
    echo "test-package.sh: $name is installed already; remove it first (dpkg -r $name)" >&2
    exit 1
fi

# Whatever happens from here, the package goes again.
trap '"${sudo[@]}" dpkg -r "$name" > /dev/null 2>&1 || true; rm -rf "$temporary_home"' EXIT
"${sudo[@]}" dpkg -i "$package" > /dev/null
mapfile -t installed < <(dpkg-query --listfiles "$name")

artefacts="$build_dir/MarovineVerb_artefacts/Release"
vst3_name=$(basename "$artefacts"/VST3/*.vst3)
lv2_name=$(basename "$artefacts"/LV2/*.lv2)
lv2_uri=$(awk '/^<.*>$/ { subject = substr($0, 2, length($0) - 2) } /a lv2:Plugin/ { print subject; exit }' \
    "$artefacts/LV2/$lv2_name/manifest.ttl")

# Ardour's scanner prints the plug-in's identity (class ID, name, vendor, version, buses) as one line.
identity() {
    XDG_CACHE_HOME="$HOME/scan-$RANDOM" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$1" 2>&1 \
        | grep -o '<VST3Info .*>'
}
built_identity=$(identity "$artefacts/VST3/$vst3_name")
installed_identity=$(identity "/usr/lib/vst3/$vst3_name" || true)
echo "   $installed_identity"
check "Ardour's scanner finds /usr/lib/vst3/$vst3_name with the built plug-in's identity" \
    test -n "$built_identity" -a "$installed_identity" = "$built_identity"

lv2_info=$(env -u LV2_PATH lv2info "$lv2_uri" 2>&1 || true)
check "lv2info finds $lv2_uri in /usr/lib/lv2" \
    grep -qF "Bundle:            file:///usr/lib/lv2/${lv2_name// /%20}/" <<< "$lv2_info"

# Ardour lists the factory presets of both formats from where the package put them, as factory presets.
vst3_presets=$(printf '%s\n' "${installed[@]}" | grep '^/usr/share/vst3/presets/.*\.vstpreset$' || true)
check "the package holds the VST3 factory presets under /usr/share/vst3/presets ($(grep -c . <<< "$vst3_presets") files)" \
    test "$(grep -c . <<< "$vst3_presets")" -eq "$(find "$root/resources/presets" -name '*.preset' | wc -l)"
check "Ardour lists the installed VST3's factory presets" \
    "$root/tests/ardour/ardour-session.sh" VST3 "/usr/lib/vst3/$vst3_name" "${vst3_name%.vst3}" --presets-only
check "Ardour lists and applies the installed LV2's factory presets" \
    "$root/tests/ardour/ardour-session.sh" LV2 "/usr/lib/lv2/$lv2_name" "$lv2_uri" --presets-only

check "marovine-render --list-presets runs from /usr/bin and lists what the built tool lists" \
    test "$(/usr/bin/marovine-render --list-presets 2>&1)" = "$("$build_dir/bin/marovine-render" --list-presets 2>&1)"
check "the Standalone is /usr/bin/marovine-verb" test -x /usr/bin/marovine-verb
check "the desktop entry validates" desktop-file-validate /usr/share/applications/marovine-verb.desktop
for page in marovine-verb marovine-render marovine-analyse; do
    check "man page for $page" test -f "/usr/share/man/man1/$page.1.gz"
done
# The manual is where its doc-base entry says, whole (its pictures beside it).
doc_base=/usr/share/doc-base/marovine-verb-manual
manual_index=$(sed -n 's/^Index: //p' "$doc_base" 2>/dev/null || true)
check "doc-base registers the manual ($manual_index)" test -n "$manual_index" -a -f "$manual_index"
check "the manual's files are those the build made" \
    diff -r "$build_dir/manual" "$(dirname "${manual_index:-/nonexistent/index.html}")"

"${sudo[@]}" dpkg -r "$name" > /dev/null
check "dpkg -r removes $name" bash -c "! dpkg-query --show --showformat='\${Status}' '$name' 2>/dev/null | grep -q installed"
check "the VST3 factory presets went with the package" bash -c "! ls /usr/share/vst3/presets/*/*/*.vstpreset > /dev/null 2>&1"
check "the manual went with the package" test ! -e /usr/share/doc/marovine-verb/manual -a ! -e "$doc_base"
# What stays must be a folder that another package owns (/usr/bin, /usr/lib/lv2...).
leftovers=()
for path in "${installed[@]}"; do
    if [[ -e "$path" || -L "$path" ]] && ! { [[ -d "$path" ]] && dpkg-query --search "$path" > /dev/null 2>&1; }; then
        leftovers+=("$path")
    fi
done
check "nothing of the package is left behind (${#installed[@]} paths listed)" test "${#leftovers[@]}" -eq 0
for path in "${leftovers[@]+"${leftovers[@]}"}"; do
    echo "   left behind: $path"
done

end_checks test-package.sh
echo "test-package.sh: the package installs, works and leaves cleanly"
