#!/usr/bin/env bash
# A measurement run by hand: an Ardour 7 session (headless, ardour7-lua, under a temporary HOME)
# whose VST3 insert has four spaces, each referring to a 30 s, 96 kHz, four-channel 32-bit float WAV
# of decaying noise. Prints the time to open the session, to save it and to reopen it, the session
# file's size, and the level after the plug-in once its spaces sound, on the first open and after
# reopening (which should agree); and, for comparison, the same session opened with the built-in spaces.
# Usage: bench/ardour-big-session.sh [BUILD-DIR]   (default: build; targets MarovineVerb_VST3 and
#        ardour-session-space built)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bundle="$build/MarovineVerb_artefacts/Release/VST3/Marovine Verb.vst3"
tool="$build/tests/ardour-session-space"
for needed in "$bundle" "$tool"; do
    [[ -e $needed ]] || { echo "ardour-big-session.sh: no $needed" >&2; exit 1; }
done
for command in ardour7-lua sox; do
    command -v $command >/dev/null || { echo "ardour-big-session.sh: $command is missing" >&2; exit 1; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
export LD_LIBRARY_PATH="/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LV2_PATH=/nonexistent VST3_PATH=/nonexistent
/usr/lib/ardour7/ardour-vst3-scanner -f -q "$bundle"
export MAROVINE_VST3_PATH="$(dirname "$bundle")" MAROVINE_SESSION="$home/session"

# Four halls, each its own noise, about 60 dB down after 17 s.
mkdir -p "$home/halls"
halls=()
for n in 1 2 3 4; do
    halls+=("$home/halls/Hall $n.wav")
    sox -r 96000 -c 4 -n -b 32 -e floating-point "${halls[-1]}" synth 30 whitenoise gain -6 fade l 0 30 30
done

script="$home/big-session.lua"
cat > "$script" <<'LUA'
local run = assert(({ create = 1, baseline = 1, open = 1, reopen = 1 })[arg[1]] and arg[1], "argument: create, baseline, open or reopen")
local folder = os.getenv("MAROVINE_SESSION")
local name, track_name, silence_db = "big", "Reverb", -60

local function now() return ARDOUR.LuaAPI.monotonic_time() / 1e6 end
local function report(what, value) print(string.format("measured: %s %.3f", what, value)) end

ARDOUR.config():set_plugin_path_vst3(os.getenv("MAROVINE_VST3_PATH"))
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
AudioEngine:set_device_name("Pink Noise")
AudioEngine:set_sample_rate(48000)
AudioEngine:set_buffer_size(256)
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

local function listen(track)
	for channel = 0, 1 do track:input():audio(channel):connect("system:capture_" .. (channel + 1)) end
	track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end

-- The meter after the plug-in, in dB, averaged over readings 10 ms apart for a second and a half:
-- the reverb of pink noise comes out at a steady level, whose peaks a single reading catches unevenly.
local function steady_level(track)
	local sum, readings = 0, 150
	for _ = 1, readings do
		sum = sum + math.max(track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak), -200)
		ARDOUR.LuaAPI.usleep(10000)
	end
	return sum / readings
end

-- The loader thread prepares the spaces after the restore: the level climbs while it does. Waits,
-- within two minutes, until two successive averages agree within half a decibel.
local function settled_level(track, started)
	local previous = steady_level(track)
	for _ = 1, 80 do
		local level = steady_level(track)
		if level > silence_db and math.abs(level - previous) < 0.5 then
			report(run .. "-until-steady-s", now() - started)
			return level
		end
		previous = level
	end
	error("the level after the plug-in never settled")
end

local function save()
	local started = now()
	assert(Session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
	report(run .. "-save-s", now() - started)
end

local track
if run == "create" then
	assert(create_session(folder, name, 48000), "could not create the session")
	track = Session:new_audio_track(2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
	local processor = ARDOUR.LuaAPI.new_plugin(Session, "Marovine Verb", ARDOUR.PluginType.VST3, "")
	assert(not processor:isnil(), "the plug-in was not found")
	assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in was not inserted")
	listen(track)
	report("built-in-level-db", settled_level(track, now()))
	save()
else
	local started = now()
	assert(load_session(folder, name), "could not open the session")
	report(run .. "-load-s", now() - started)
	track = Session:route_by_name(track_name):to_track()
	assert(not track:nth_plugin(0):isnil(), "the plug-in did not come back")
	listen(track)
	report(run .. "-level-db", settled_level(track, started))
	if run == "open" then save() end
end
AudioEngine:stop(false)
close_session()
LUA

run() { timeout --kill-after=10 600 ardour7-lua "$script" "$1" | tee "$home/$1.log" | grep -E "^measured:|rror"; }
session_file="$MAROVINE_SESSION/big.ardour"
run create
# The same session with the built-in spaces, for comparison.
run baseline
"$tool" "$session_file" --refer "${halls[@]}"
echo "measured: session-bytes-before-open $(stat -c %s "$session_file")"
run open
echo "measured: session-bytes-after-save $(stat -c %s "$session_file")"
grep -o '<IMPULSE [^>]*' <(sed -n 's:.*<chunk>\([^<]*\)</chunk>.*:\1:p' "$session_file" | base64 -d 2>/dev/null | strings) \
    | sed 's/^/saved: /' || echo "saved: no IMPULSE element in the saved state"
run reopen
echo "library: $(find "$HOME" -path '*Impulse responses*' -type f | wc -l) files kept"
