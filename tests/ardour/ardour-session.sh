#!/usr/bin/env bash
# Runs SessionRoundTrip.lua in Ardour's headless interpreter (twice) for one format of the built plug-in,
# under a temporary HOME that Ardour's configuration, caches and the session live in.
# Usage: ardour-session.sh VST3|LV2 <bundle> <the VST3's name or the LV2's URI>
set -euo pipefail
if (($# != 3)); then
    echo "usage: $0 VST3|LV2 <bundle> <name or URI>" >&2
    exit 2
fi
format=$1 bundle=$2 plugin=$3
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

case $format in
    VST3)
        # Ardour takes VST3 plug-ins from its cache, which its own scanner fills (as the editor does).
        /usr/lib/ardour7/ardour-vst3-scanner -f -q "$bundle"
        export MAROVINE_VST3_PATH="$(dirname "$bundle")"
        ;;
    LV2)
        export LV2_PATH="$(dirname "$bundle")"
        ;;
    *)
        echo "ardour-session.sh: unknown format $format" >&2
        exit 2
        ;;
esac

export MAROVINE_FORMAT=$format MAROVINE_PLUGIN=$plugin MAROVINE_SESSION="$home/session"
# Two interpreter runs, as Ardour is closed and started again between making a session and reopening
# it. A hang (the engine not stopping) fails the test instead of blocking CI.
for run in create reopen; do
    timeout --kill-after=10 300 ardour7-lua "$here/SessionRoundTrip.lua" "$run"
done
