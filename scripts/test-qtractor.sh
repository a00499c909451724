#!/usr/bin/env bash
# Takes the built LV2, and the CLAP when the build has one, through a second real host: Debian's
# qtractor, with no person, on its own virtual display and its own JACK server (the dummy driver at
# 48 kHz). For each format, a session whose one monitored track carries the plug-in with a saved state
# ("Vocal Concert hall" with Drive and Time changed) opens; a tone plays into the track while a
# recording takes the tone and the track's output; qtractor saves the session. The checks: the track
# sounds as the render tool, with no host, renders the same tone with the restored state, and not as
# with the factory preset it came from; the saved session holds the restored state. For the CLAP,
# qtractor's scanner also lists the plug-in, and says how long it took.
# qtractor's engine does not start without an ALSA sequencer, which a container lacks: the LD_PRELOAD
# stand-in of ../shared/tools/qtractor/ (MAROVINE_VALIDATORS to use another folder) is compiled for the
# run. Usage: scripts/test-qtractor.sh [build folder, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-${MAROVINE_BUILD_DIR:-$root/build}}
stand_ins=${MAROVINE_VALIDATORS:-$root/../shared/tools}/qtractor
session_tool=$root/tests/qtractor/qtractor_session.py
started=$SECONDS
if [[ ! -d "$build_dir" ]]; then
    echo "test-qtractor.sh: no build folder $build_dir (build first with scripts/build.sh)" >&2
    exit 1
fi
build_dir=$(cd "$build_dir" && pwd)

artefacts="$build_dir/MarovineVerb_artefacts/Release"
lv2_bundle="$artefacts/LV2/Marovine Verb.lv2"
clap_file="$artefacts/CLAP/Marovine Verb.clap"
render_tool="$build_dir/bin/marovine-render"
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
preset="$root/resources/presets/Vocal Concert hall.preset"
# Away from the preset's Drive 0.23 and Time 0.88: the drive's gain and another pair of spaces.
changes=(Drive=0.9 Time=0.3)

for required in "$lv2_bundle/manifest.ttl" "$render_tool" "$stand_ins/fakeseq.c"; do
    if [[ ! -e "$required" ]]; then
        echo "test-qtractor.sh: $required is missing (build first with scripts/build.sh; the stand-ins come with ../shared/tools/)" >&2
        exit 1
    fi
done
for program in qtractor jackd jack_wait jack_lsp jack_connect jack_rec jack_simple_client Xvfb gcc python3; do
    if ! command -v "$program" > /dev/null; then
        echo "test-qtractor.sh: $program is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

source "$root/scripts/checks.sh"
# qtractor, its JACK server and the plug-in keep their settings and the user's documents under HOME.
source "$root/scripts/temporary-home.sh"
logs="$build_dir/qtractor"
rm -rf "$logs"
mkdir -p "$logs" "$HOME/.config/rncbc.org" "$HOME/run"
chmod 700 "$HOME/run"
export XDG_RUNTIME_DIR="$HOME/run" JACK_DEFAULT_SERVER="marovine-qtractor-$$" JACK_NO_AUDIO_RESERVATION=1
printf '[Options]\nDisplay\\StdoutCapture=false\nLogging\\MessagesLog=true\nLogging\\MessagesLogPath=%s\n' \
    "$logs/messages.log" > "$HOME/.config/rncbc.org/Qtractor.conf"

# Every process this script starts, ended when it exits, however it exits, the last started first.
host_processes=()
stop() {
    local pid
    for pid in "$@"; do
        kill "$pid" 2> /dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
}
stop_all() {
    local i
    for ((i = ${#host_processes[@]} - 1; i >= 0; i--)); do stop "${host_processes[i]}"; done
}
trap 'stop_all; rm -rf "$temporary_home"' EXIT

# Waits up to SECONDS for COMMAND to succeed, looking ten times a second.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    until "$@" > /dev/null 2>&1; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

has_ended() { ! kill -0 "$1" 2> /dev/null; }
ready_or_ended() { has_ended "$1" || "${@:2}"; }
# Waits up to SECONDS for the process PID to be ready, as COMMAND tells, and fails at once if it ends.
wait_until_ready() {
    wait_for "$1" ready_or_ended "${@:2}" && ! has_ended "$2" && "${@:3}" > /dev/null 2>&1
}

host_failed() {
    echo "test-qtractor.sh: $1; its log ($2):" >&2
    tail -n 20 "$2" >&2
    exit 1
}

# ---- The host ----------------------------------------------------------------------------------------
Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5> "$logs/display" > "$logs/xvfb.log" 2>&1 &
host_processes+=($!)
wait_until_ready 10 $! test -s "$logs/display" || host_failed "Xvfb did not start" "$logs/xvfb.log"
export DISPLAY=:$(cat "$logs/display")
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 1024 > "$logs/jackd.log" 2>&1 &
host_processes+=($!)
server_runs() { jack_wait -c 2> /dev/null | grep -q -x running; }
wait_until_ready 10 $! server_runs || host_failed "the JACK server (dummy driver, 48 kHz) did not start" "$logs/jackd.log"
gcc -O2 -fPIC -shared -o "$HOME/fakeseq.so" "$stand_ins/fakeseq.c" -lasound > "$logs/fakeseq.log" 2>&1 \
    || host_failed "the ALSA sequencer stand-in did not compile" "$logs/fakeseq.log"
echo "== host: display $DISPLAY, JACK server $JACK_DEFAULT_SERVER, after $((SECONDS - started)) s"

# ---- A session with the plug-in ----------------------------------------------------------------------
port_of() { jack_lsp | grep -m 1 -x ".*:$1"; }
has_port() { jack_lsp | grep -q -x "$1"; }
session_saved() { grep -q "Save session: \"$1\"" "$logs/messages.log"; }

# session_round_trip LV2|CLAP PLUGIN VARIABLE=PATH: opens the session in qtractor, plays, saves, checks.
session_round_trip() {
    local format=$1 plugin=$2 plugin_path=$3 step=$SECONDS
    local work="$HOME/$format" out="$logs/$format"
    local session="$work/session/session.qtr"
    mkdir -p "$work/session" "$out"
    python3 "$session_tool" state "$preset" "$work/restored.state" "${changes[@]}"
    python3 "$session_tool" state "$preset" "$work/preset.state"
    python3 "$session_tool" session "$session" "$format" "$plugin" "$work/restored.state"
    cp "$session" "$out/opened.qtr"

    env "$plugin_path" LD_PRELOAD="$HOME/fakeseq.so" qtractor "$session" > "$out/qtractor.log" 2>&1 &
    local qtractor=$!
    host_processes+=("$qtractor")
    local failures_before=$failures
    # qtractor is up with the session's track when the track's bus has its ports.
    check "qtractor opens the session with the $format" wait_until_ready 30 "$qtractor" port_of "Master/in_2"
    if ((failures > failures_before)); then
        echo "qtractor's log ($out/qtractor.log):" >&2
        stop "$qtractor"
        tail -n 20 "$out/qtractor.log" >&2
        return
    fi
    local track_in track_out
    track_in=$(port_of "Master/in_1") track_out=$(port_of "Master/out_1")
    jack_simple_client > "$out/tone.log" 2>&1 &
    local tone=$!
    host_processes+=("$tone")
    wait_until_ready 10 "$tone" has_port jack_simple_client:output2 || host_failed "jack_simple_client did not start" "$out/tone.log"
    jack_connect jack_simple_client:output1 "$track_in"
    jack_connect jack_simple_client:output2 "${track_in%1}2"
    # Five seconds: the last one is heard after every space has rung up to its steady level.
    timeout 30 jack_rec -f "$out/heard.wav" -d 5 -b 24 jack_simple_client:output1 jack_simple_client:output2 \
        "$track_out" "${track_out%1}2" > "$out/jack_rec.log" 2>&1 || host_failed "jack_rec did not record" "$out/jack_rec.log"
    # The tone client can hang in its own exit: it ends before its server does.
    stop "$tone"

    # qtractor's own save on SIGUSR1, which saves even a session it does not think changed.
    kill -USR1 "$qtractor"
    check "qtractor saves the session with the $format" wait_for 20 session_saved "$session"
    kill "$qtractor"
    check "qtractor closes" wait_for 15 has_ended "$qtractor"
    stop "$qtractor"
    cp "$session" "$out/saved.qtr"

    python3 "$session_tool" tone-input "$out/heard.wav" "$work/tone.wav"
    "$render_tool" --state "$work/restored.state" "$work/tone.wav" "$work/restored.wav" > /dev/null
    "$render_tool" --state "$work/preset.state" "$work/tone.wav" "$work/preset.wav" > /dev/null
    check "the $format in qtractor sounds as the restored state does (${changes[*]}), not as the preset" \
        python3 "$session_tool" compare "$out/heard.wav" "$work/restored.wav" "$work/preset.wav"
    check "the session qtractor saved holds the $format's restored state" \
        bash -c 'python3 "$0" saved-state "$1" "$2" "$3" && python3 "$0" same-values "$4" "$3"' \
        "$session_tool" "$out/saved.qtr" "$format" "$work/saved.state" "$work/restored.state"
    echo "== qtractor with the $format: $((SECONDS - step)) s (logs: $out)"
}

lv2_uri=$(awk '/^<.*>$/ { subject = substr($0, 2, length($0) - 2) } /a lv2:Plugin/ { print subject; exit }' "$lv2_bundle/manifest.ttl")
session_round_trip LV2 "$lv2_uri" "LV2_PATH=$(dirname "$lv2_bundle")"

if [[ -f "$clap_file" ]]; then
    # The scanner prints CLAP|name|audio in:out|midi in:out|parameters:read-only|flags|file|index|hash.
    scan_started=$(date +%s%N)
    echo "CLAP:$clap_file" | timeout 30 "$scanner" > "$logs/clap-scan.txt" 2> "$logs/clap-scan.log" || true
    echo "== qtractor's scanner: $(( ($(date +%s%N) - scan_started) / 1000000 )) ms: $(cat "$logs/clap-scan.txt")"
    check "qtractor's scanner lists the CLAP as a stereo effect with its state" \
        grep -q "^CLAP|Marovine Verb|2:2|0:0|[0-9]*:[0-9]*|[A-Z,]*EXT[A-Z,]*|$clap_file|0|" "$logs/clap-scan.txt"
    session_round_trip CLAP "$clap_file" "CLAP_PATH=$(dirname "$clap_file")"
else
    echo "no CLAP built: skipped"
fi

echo "== test-qtractor.sh: $((SECONDS - started)) s"
end_checks test-qtractor.sh
echo "test-qtractor.sh: qtractor opens, plays and saves the plug-in as its state says"
