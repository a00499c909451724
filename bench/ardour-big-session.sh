#!/usr/bin/env bash
# A measurement run by hand: an Ardour 7 session (headless, ardour7-lua, under a temporary HOME)
# whose VST3 insert has four spaces, each referring to a 30 s, 96 kHz, four-channel 32-bit float WAV
# of decaying noise. Prints the time to open the session, to save it and to reopen it, the session
# file's size, and the level after the plug-in once its spaces sound, on the first open and after
# reopening (which should agree); for comparison, the same session opened with the built-in spaces;
# and how far an export of the reopened session is from the first open's (the track plays a take of
# the backend's noise recorded when the session was made): the same samples, or within -120 dBFS.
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
for command in ardour7-lua sox python3; do
    command -v $command >/dev/null || { echo "ardour-big-session.sh: $command is missing" >&2; exit 1; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
export LD_LIBRARY_PATH="/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LV2_PATH=/nonexistent VST3_PATH=/nonexistent
/usr/lib/ardour7/ardour-vst3-scanner -f -q "$bundle"
export MAROVINE_VST3_PATH="$(dirname "$bundle")" MAROVINE_SESSION="$home/session" MAROVINE_EXPORTS="$home/exports"

# An export preset of 32-bit float WAVs at the session's rate, the format Ardour ships as "BWAV 32float
# Export", among the user's own presets.
export_preset=6c1f0d3a-5b2e-4e8f-9a47-3d0b8e2c71f5
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
cat > "$XDG_CONFIG_HOME/ardour7/export/float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$export_preset" name="32-bit float WAV at the session rate">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
XML
export MAROVINE_EXPORT_PRESET=$export_preset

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
-- The take the exports play, and the tail after it.
local take_seconds, export_seconds = 3, 8

local function now() return ARDOUR.LuaAPI.monotonic_time() / 1e6 end
local function report(what, value) print(string.format("measured: %s %.3f", what, value)) end

ARDOUR.config():set_plugin_path_vst3(os.getenv("MAROVINE_VST3_PATH"))
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
AudioEngine:set_device_name("Pink Noise")
AudioEngine:set_sample_rate(48000)
AudioEngine:set_buffer_size(256)
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

-- The control takes its value in the process thread: waits, within a second, until it has.
local function monitor(track, choice)
	local control = track:monitoring_control()
	control:set_value(choice, PBD.GroupControlDisposition.NoGroup)
	for _ = 1, 100 do
		if control:get_value() == choice then return end
		ARDOUR.LuaAPI.usleep(10000)
	end
	error("the track's monitoring did not change")
end

local function listen(track)
	for channel = 0, 1 do track:input():audio(channel):connect("system:capture_" .. (channel + 1)) end
	monitor(track, ARDOUR.MonitorChoice.MonitorInput)
end

-- The session is saved so, and the exports play so: the plug-in hears nothing but the track's take,
-- as the reverb of the backend's noise would ring on in its spaces for thirty seconds.
local function stop_listening(track)
	for channel = 0, 1 do track:input():audio(channel):disconnect_all() end
	monitor(track, ARDOUR.MonitorChoice.MonitorDisk)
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

-- Records a take of the backend's noise on the track, from the session's start.
local function record_take(track)
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(take_seconds * 1000000)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 100 do
		if not Session:transport_rolling() then break end
		ARDOUR.LuaAPI.usleep(50000)
	end
	Session:disable_record(false, false)
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	assert(track:playlist():region_list():size() == 1, "the take was not recorded")
end

-- Exports the session's first seconds, the track playing its take, right after the session opened:
-- the plug-in has heard nothing else yet. An export runs offline, so the plug-in's first block waits
-- for its restored spaces.
local function export()
	local exporter = Session:simple_export()
	assert(exporter:set_preset(os.getenv("MAROVINE_EXPORT_PRESET")), "no export preset")
	exporter:set_name(run)
	exporter:set_folder(os.getenv("MAROVINE_EXPORTS") .. "/" .. run)
	exporter:set_range(0, export_seconds * 48000)
	local started = now()
	assert(exporter:run_export(), "the export failed")
	report(run .. "-export-s", now() - started)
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
	record_take(track)
	stop_listening(track)
	save()
else
	local started = now()
	assert(load_session(folder, name), "could not open the session")
	report(run .. "-load-s", now() - started)
	track = Session:route_by_name(track_name):to_track()
	assert(not track:nth_plugin(0):isnil(), "the plug-in did not come back")
	export()
	listen(track)
	report(run .. "-level-db", settled_level(track, started))
	if run == "open" then
		stop_listening(track)
		save()
	end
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

# The reopened session's export against the first open's, sample by sample: the peak of their
# difference, and of the first, in dBFS.
# The built-in spaces' export beside them says that the halls were heard from the first sample.
exported() { find "$MAROVINE_EXPORTS/$1" -name '*.wav' | head -1; }
opened=$(exported open) reopened=$(exported reopen) baseline=$(exported baseline)
[[ -n $opened && -n $reopened && -n $baseline ]] || { echo "ardour-big-session.sh: an export is missing" >&2; exit 1; }
python3 - "$opened" "$reopened" "$baseline" <<'PY'
import array, math, struct, sys

def samples(path):
    data = open(path, "rb").read()
    position, found = 12, {}
    while position + 8 <= len(data):
        kind, size = struct.unpack_from("<4sI", data, position)
        found[kind] = data[position + 8:position + 8 + size]
        position += 8 + size + (size & 1)
    audio_format, _, _, _, _, bits = struct.unpack_from("<HHIIHH", found[b"fmt "])
    if (audio_format, bits) != (3, 32):
        sys.exit(f"ardour-big-session.sh: {path} is no 32-bit float WAV")
    values = array.array("f")
    values.frombytes(found[b"data"])
    return values

def dbfs(value):
    return "-inf" if value == 0 else f"{20 * math.log10(value):.1f}"

def peak_difference(first, second):
    if len(first) != len(second):
        sys.exit(f"exports: {len(first)} and {len(second)} samples")
    return max(abs(a - b) for a, b in zip(first, second))

opened, reopened, baseline = (samples(path) for path in sys.argv[1:4])
difference = peak_difference(opened, reopened)
# Over the first half second (two channels interleaved): the halls play from the export's start.
first_half_second = 2 * 24000
from_built_in = peak_difference(opened[:first_half_second], baseline[:first_half_second])
print(f"measured: export-peak-dbfs {dbfs(max(abs(a) for a in opened))}")
print(f"measured: export-from-built-in-spaces-first-half-second-peak-dbfs {dbfs(from_built_in)}")
print(f"measured: export-difference-peak-dbfs {dbfs(difference)}")
if from_built_in <= 1e-3:
    sys.exit("exports: the first open's export sounds as the built-in spaces do: the halls were not heard")
if difference == 0:
    print("exports: the reopened session's is the first open's, sample for sample")
elif difference <= 1e-6:
    print("exports: the reopened session's is within -120 dBFS of the first open's")
else:
    sys.exit(f"exports: the reopened session's differs from the first open's by {dbfs(difference)} dBFS")
PY
