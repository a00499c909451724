#!/usr/bin/env bash
# Runs SessionRoundTrip.lua in Ardour's headless interpreter for one format of the plug-in, under a
# temporary HOME that Ardour's configuration, caches and sessions live in: a session made, then
# reopened in a second run, then the host's preset list in a third.
# Usage: ardour-session.sh VST3|LV2 <bundle> <the VST3's name or the LV2's URI> [options]
#   --vst3-presets FOLDER  a tree of VST3 preset files to put into the user's ~/.vst3/presets, where
#                          Ardour lists them as the user's; without it, the system's presets count
#   --presets-only         only the preset run (for an installed plug-in)
#   --user-space TOOL      after the first run, TOOL (ardour-session-space) puts a user's response
#                          into the hall of the saved VST3 state; the second run checks that the
#                          reopened plug-in saves it again
set -euo pipefail
if (($# < 3)); then
    echo "usage: $0 VST3|LV2 <bundle> <name or URI> [--vst3-presets FOLDER] [--presets-only] [--user-space TOOL]" >&2
    exit 2
fi
format=$1 bundle=$2 plugin=$3
shift 3
vst3_presets="" user_space_tool="" runs=(create reopen presets)
while (($#)); do
    case $1 in
        --vst3-presets) vst3_presets=$2; shift 2 ;;
        --presets-only) runs=(presets); shift ;;
        --user-space) user_space_tool=$2; shift 2 ;;
        *) echo "ardour-session.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -d "$bundle" ]]; then
    echo "ardour-session.sh: no bundle $bundle" >&2
    exit 1
fi
command -v ardour7-lua >/dev/null || { echo "ardour-session.sh: ardour7-lua is missing (Debian's ardour package)" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
export LD_LIBRARY_PATH="/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# Ardour looks only at the plug-in under test: no user or system folders.
export LV2_PATH=/nonexistent VST3_PATH=/nonexistent

# The factory presets the plug-in embeds, by name, and whether Ardour should list them as the user's.
presets_folder="$here/../../resources/presets"
export MAROVINE_PRESET_FOLDER="$presets_folder" MAROVINE_EXPECTED_PRESETS="$home/expected-presets.txt"
for file in "$presets_folder"/*.preset; do
    basename "$file" .preset
done > "$MAROVINE_EXPECTED_PRESETS"
export MAROVINE_PRESETS_LISTED_AS=factory

case $format in
    VST3)
        # Ardour takes VST3 plug-ins from its cache, which its own scanner fills (as the editor does).
        /usr/lib/ardour7/ardour-vst3-scanner -f -q "$bundle"
        export MAROVINE_VST3_PATH="$(dirname "$bundle")"
        if [[ -n "$vst3_presets" ]]; then
            mkdir -p "$HOME/.vst3/presets"
            cp -R "$vst3_presets/." "$HOME/.vst3/presets/"
            MAROVINE_PRESETS_LISTED_AS=user
        fi
        ;;
    LV2)
        export LV2_PATH="$(dirname "$bundle")"
        ;;
    *)
        echo "ardour-session.sh: unknown format $format" >&2
        exit 2
        ;;
esac

export MAROVINE_FORMAT=$format MAROVINE_PLUGIN=$plugin
# A run each, as Ardour is closed and started again between them. A hang (the engine not stopping)
# fails the test instead of blocking CI.
for run in "${runs[@]}"; do
    export MAROVINE_SESSION="$home/session"
    [[ $run == presets ]] && MAROVINE_SESSION="$home/presets-session"
    timeout --kill-after=10 300 ardour7-lua "$here/SessionRoundTrip.lua" "$run"
    if [[ $run == create && -n $user_space_tool ]]; then
        export MAROVINE_USER_SPACE=Tunnel.wav
        "$user_space_tool" "$MAROVINE_SESSION"/*.ardour 3 "$MAROVINE_USER_SPACE"
    fi
done
