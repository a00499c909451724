#!/usr/bin/env bash
# The main job: install the build packages, build Release, install the plug-ins for the current user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${MAROVINE_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

artefacts="$build_dir/MarovineVerb_artefacts/Release"
install_bundle() {
    local bundle=$1 destination=$2
    mkdir -p "$destination"
    rm -rf "$destination/$(basename "$bundle")"
    cp -R "$bundle" "$destination/"
    echo "Installed $destination/$(basename "$bundle")"
}
install_bundle "$artefacts/VST3/Marovine Verb.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Marovine Verb.lv2" "$HOME/.lv2"
install_bundle "$artefacts/CLAP/Marovine Verb.clap" "$HOME/.clap"
# The factory presets for VST3 hosts' own preset menus; presets the user saved there stay.
mkdir -p "$HOME/.vst3/presets"
cp -R "$artefacts/VST3 Presets/." "$HOME/.vst3/presets/"
echo "Installed the factory presets into $HOME/.vst3/presets"
# The user's manual, where the window's "Manual" looks for a user's own install.
manual_dir="$HOME/.local/share/doc/marovine-verb/manual"
mkdir -p "$(dirname "$manual_dir")"
rm -rf "$manual_dir"
cp -R "$build_dir/manual" "$manual_dir"
echo "Installed the manual into $manual_dir/index.html"
echo "Standalone: $artefacts/Standalone/Marovine Verb"
"$root/scripts/render-demo.sh" "$build_dir"
