-- A real host's session with the plug-in in it, driven through Ardour's headless Lua interpreter in
-- runs, as a user would work on several days. "create": make a session, add a stereo track, insert
-- the plug-in, set Drive and Time, run audio through it, save. "reopen": open the saved session and
-- check that the plug-in, its settings and the audio came back, and (MAROVINE_USER_SPACE) that the
-- response of the user's that ardour-session-space put into its saved state is saved again. "presets": in a new session, the
-- host's preset list for the plug-in holds the factory presets, and choosing one applies it.
-- The LV2 wrapper's parameters travel as patch messages, which Ardour's parameter calls cannot
-- reach (only ports), so for the LV2 the check is the plug-in state Ardour saves with the session.
-- Run by ardour-session.sh, which sets the environment read below; the argument is the run's name.

local run = assert(({ create = "create", reopen = "reopen", presets = "presets" })[arg[1]], "argument: create, reopen or presets")
local format = assert(os.getenv("MAROVINE_FORMAT"), "MAROVINE_FORMAT: VST3 or LV2")
local plugin_id = assert(os.getenv("MAROVINE_PLUGIN"), "MAROVINE_PLUGIN: the VST3's name or the LV2's URI")
local folder = assert(os.getenv("MAROVINE_SESSION"), "MAROVINE_SESSION: a folder for the session")
local vst3_path = os.getenv("MAROVINE_VST3_PATH")
local plugin_type = assert(({ VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 })[format], format)

local session_name = "marovine"
local track_name = "Reverb"
-- Normalised values away from the defaults (Drive 0, Time 0.5) and on Drive's and Time's 0.01 steps.
local settings = { Drive = 0.35, Time = 0.8 }
-- The engine's input is pink noise, which a reverb passes at a steady level. The dummy backend's
-- sine came out of the reverb at a level that changed from one engine start to the next (from -22
-- to -76 dB in one channel), as a single tone meets the peaks and notches of a response. The
-- track's meter sits after the plug-in.
local silence_db = -60

local failures = 0
local function check(condition, what)
	print((condition and "ok: " or "FAILED: ") .. what)
	if not condition then failures = failures + 1 end
	return condition
end

local function start_engine()
	assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
	AudioEngine:set_device_name("Pink Noise")
	AudioEngine:set_sample_rate(48000)
	AudioEngine:set_buffer_size(256)
	assert(AudioEngine:start(false) == 0, "the audio engine did not start")
end

-- The interpreter can hang if a session closes while the engine still runs.
local function stop_and_close()
	AudioEngine:stop(false)
	close_session()
end

local function finish()
	stop_and_close()
	if failures > 0 then error(failures .. " check(s) failed") end
	print(run .. ": all checks passed")
end

-- Index of a parameter among the plug-in's control inputs, the numbering the Lua parameter calls use.
local function control_index(plugin, label)
	local n = 0
	for j = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_control(j) then
			if plugin:parameter_is_input(j) and plugin:parameter_label(j) == label then return n end
			n = n + 1
		end
	end
end

-- The engine's generator feeds the track, which plays its input whether the transport rolls or not.
-- The engine runs in real time: wait, with a deadline, until the meter after the plug-in shows the signal.
local function level_after_plugin(track)
	for channel = 0, 1 do
		track:input():audio(channel):connect("system:capture_" .. (channel + 1))
	end
	track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	local level = -math.huge
	for _ = 1, 500 do
		level = track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
		if level > silence_db then break end
		ARDOUR.LuaAPI.usleep(10000)
	end
	return level
end

-- The plug-in's own saved block inside an LV2 state Ardour keeps: the wrapper stores it as text in
-- the framework's base-64 form, "<size>." followed by six bits a character, lowest bits first.
local function block_in_lv2_state(text)
	local encoded = text and text:match(':StateString>%s+"([^"]+)"')
	local size, characters = (encoded or ""):match("^(%d+)%.(.*)$")
	if not size then return nil end
	local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
	local bytes = {}
	for i = 1, tonumber(size) do bytes[i] = 0 end
	local bit = 0
	for c in characters:gmatch(".") do
		local value = alphabet:find(c, 1, true) - 1
		for b = 0, 5 do
			local byte = (bit + b) // 8 + 1
			if (value >> b) & 1 == 1 and bytes[byte] then bytes[byte] = bytes[byte] | (1 << ((bit + b) % 8)) end
		end
		bit = bit + 6
	end
	local characters_out = {}
	for i, byte in ipairs(bytes) do characters_out[i] = string.char(byte) end
	return table.concat(characters_out)
end

-- Standard base 64, as Ardour keeps a VST3 insert's chunk.
local function from_base64(text)
	local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
	local out, bits, count = {}, 0, 0
	for c in text:gmatch("[%w%+/]") do
		bits = (bits << 6) | (alphabet:find(c, 1, true) - 1)
		count = count + 6
		if count >= 8 then
			count = count - 8
			out[#out + 1] = string.char((bits >> count) & 0xff)
		end
	end
	return table.concat(out)
end

-- The "id" and "value" of every PARAM element in XML text.
local function param_values(xml)
	local values = {}
	for id, value in xml:gmatch('<PARAM id="([^"]*)" value="([^"]*)"') do values[id] = value end
	return values
end

-- The newest plug-in state Ardour keeps for an LV2 insert, as text.
local function saved_lv2_state(insert)
	local id = insert:to_stateful():id():to_s()
	local newest, text = 0, nil
	for n = 1, 100 do
		local file = io.open(string.format("%s/plugins/%s/state%d/state.ttl", folder, id, n))
		if file then
			newest, text = n, file:read("a")
			file:close()
		end
	end
	return text, newest
end

local function the_plugin(track)
	local processor = track:nth_plugin(0)
	if processor:isnil() then return nil end
	return processor, processor:to_insert():plugin(0)
end

local function save()
	check(Session:save_state("", false, false, false, false, false) == 0, "session saved")
end

-- Ardour reads its plug-in folders when the engine starts.
if vst3_path then ARDOUR.config():set_plugin_path_vst3(vst3_path) end
start_engine()

-- A new session with a stereo track and the plug-in inserted on it.
local function new_session_with_the_plugin()
	assert(create_session(folder, session_name, 48000), "could not create the session in " .. folder)

	local tracks = Session:new_audio_track(2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	assert(tracks:size() == 1, "could not add a track")
	local track = tracks:front()
	check(track:n_inputs():n_audio() == 2, "the track is stereo")

	local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin_id, plugin_type, "")
	if not check(not processor:isnil(), format .. " plug-in " .. plugin_id .. " found") then
		finish()
	end
	check(track:add_processor_by_index(processor, 0, nil, true) == 0, "plug-in inserted on the track")
	local _, plugin = the_plugin(track)
	print("inserted: " .. plugin:name() .. " by " .. plugin:maker() .. ", " .. plugin:unique_id())
	return track, processor, plugin
end

if run == "create" then
	local track, processor, plugin = new_session_with_the_plugin()

	if format == "VST3" then
		for label, value in pairs(settings) do
			local n = control_index(plugin, label)
			if check(n ~= nil, label .. " is a parameter") then
				check(ARDOUR.LuaAPI.set_processor_param(processor, n, value), label .. " set to " .. value)
			end
		end
	end

	local level = level_after_plugin(track)
	check(level > silence_db, string.format("audio passes the plug-in (%.1f dB)", level))
	save()
	if format == "LV2" then check(saved_lv2_state(processor) ~= nil, "Ardour saved the plug-in's state with the session") end
elseif run == "presets" then
	local expected_names = assert(os.getenv("MAROVINE_EXPECTED_PRESETS"), "MAROVINE_EXPECTED_PRESETS: a file of preset names")
	local preset_folder = assert(os.getenv("MAROVINE_PRESET_FOLDER"), "MAROVINE_PRESET_FOLDER: the factory preset files")
	-- Where a VST3 preset file lies decides how Ardour lists it: under ~/.vst3 as the user's own.
	local listed_as_user = os.getenv("MAROVINE_PRESETS_LISTED_AS") == "user"
	local _, processor, plugin = new_session_with_the_plugin()

	-- The presets of the inserted instance, as Ardour's preset menu lists them.
	local expected_count = 0
	for name in io.lines(expected_names) do
		expected_count = expected_count + 1
		local record = plugin:preset_by_label(name)
		if check(record ~= nil, "Ardour lists \"" .. name .. "\"") then
			print(string.format("preset: %s (%s)", record.label, record.user and "user" or "factory"))
			check(record.user == listed_as_user, "\"" .. name .. "\" is listed as a " .. (listed_as_user and "user" or "factory") .. " preset")
		end
	end
	check(expected_count > 0, expected_count .. " factory presets expected")

	local chosen = "Vocal Concert hall"
	if format == "LV2" then
		check(plugin:load_preset(plugin:preset_by_label(chosen)), "\"" .. chosen .. "\" loaded")
		save()
		local block = block_in_lv2_state(saved_lv2_state(processor))
		if check(block ~= nil, "the saved state holds the plug-in's block") then
			check(block:find('Name="' .. chosen .. '"', 1, true) ~= nil, "the plug-in shows \"" .. chosen .. "\"")
			check(block:find('Dirty="0"', 1, true) ~= nil, "the preset is not marked as modified")
			local file = assert(io.open(preset_folder .. "/" .. chosen .. ".preset"))
			local preset_values = param_values(file:read("a"))
			file:close()
			local saved_values = param_values(block)
			for id, value in pairs(preset_values) do
				local saved = tonumber(saved_values[id])
				check(saved ~= nil and math.abs(saved - tonumber(value)) <= 1e-6 * math.max(1, math.abs(tonumber(value))),
					id .. " is " .. value .. " as in the preset (plug-in: " .. tostring(saved_values[id]) .. ")")
			end
		end
	else
		-- Ardour 7.3 takes its plug-in lock before it hands a preset file to a VST3 and takes it
		-- again when the plug-in reports its new parameter values, which the framework's wrapper
		-- does while it takes the state: choosing a VST3 preset file hangs that Ardour. The
		-- framework's own VST3 host applies every file (HostTest).
		print("not loaded: Ardour 7.3 hangs loading a VST3 preset file into a plug-in that reports its values as it loads")
	end
else
	assert(load_session(folder, session_name), "could not open the session in " .. folder)
	local route = Session:route_by_name(track_name)
	if not check(not route:isnil(), "the track came back") then finish() end
	local track = route:to_track()
	local processor, plugin = the_plugin(track)
	if not check(processor ~= nil, "the plug-in came back") then finish() end
	print("found: " .. plugin:name() .. " by " .. plugin:maker() .. ", " .. plugin:unique_id())
	check(plugin:unique_id() == plugin_id or plugin:name() == plugin_id, "it is the plug-in under test")
	check(processor:active(), "it is active")

	if format == "VST3" then
		for label, value in pairs(settings) do
			local n = control_index(plugin, label)
			local restored = n and ARDOUR.LuaAPI.get_processor_param(processor, n, true)
			check(restored and math.abs(restored - value) < 1e-4, label .. " came back as " .. tostring(restored))
		end
	else
		-- Saved again, the reopened plug-in's state must be the one the first run saved.
		local saved = saved_lv2_state(processor)
		save()
		local state_again, folder_number = saved_lv2_state(processor)
		check(saved ~= nil and state_again == saved,
			"the reopened plug-in gives back the state saved with the session (state" .. folder_number .. ")")
	end

	local level = level_after_plugin(track)
	check(level > silence_db, string.format("audio passes the reopened plug-in (%.1f dB)", level))

	local user_space = os.getenv("MAROVINE_USER_SPACE")
	if user_space and format == "VST3" then
		save()
		local file = assert(io.open(folder .. "/" .. session_name .. ".ardour"))
		local chunk = file:read("a"):match("<chunk>([^<]+)</chunk>")
		file:close()
		local block = chunk and from_base64(chunk) or ""
		-- The hall's copy, carried in the state: its element names the file and holds the audio.
		local start = block:find('<IMPULSE space="3" file="' .. user_space .. '"', 1, true)
		local element = start and block:sub(start, (block:find(">", start, true) or #block)) or ""
		check(element:find(' audio="', 1, true) ~= nil,
			"the reopened plug-in saves the hall's " .. user_space .. " again")
	end
end

finish()
