-- Run by ardour7-lua for render_test.py and grid_test.py.
--   render.lua build DIR NAME FRAMES [tempo=BPM] [index=value ...]
--     A new 48 kHz session NAME in DIR whose stereo track "Bass" holds one region of FRAMES frames
--     at the start and Stavel.vst3 with the given values (stavel.lua); with tempo=BPM, the tempo
--     map holds that one tempo from the start (else Ardour's default, 120). Ardour's Lua has no
--     file import, so the region is bounced from the empty track: Ardour writes its two files
--     (silence), which the test then overwrites with its bass line.
--   render.lua export DIR NAME FRAMES OUT PRESET
--     The session opened, its tempo at the start and its Stavel reported, and frames 0 to FRAMES
--     of the master bus exported into the folder OUT with the export preset whose id is PRESET,
--     through Ardour's own export (freewheeling, with Ardour's latency compensation, as a user's
--     export runs).
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local stavel = dofile(here .. "stavel.lua")
local command, dir, name, frames = arg[1], arg[2], arg[3], tonumber(arg[4])
assert(frames and frames > 0, "FRAMES must be a positive number")

-- One tempo in quarter notes per minute from the session's start, as a user sets it on the ruler.
local function set_tempo(bpm)
	local map = Temporal.TempoMap.fetch_writable()
	map:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
	Temporal.TempoMap.update(map)
end

if command == "build" then
	assert(create_session(dir, name, 48000), "Ardour did not create the session")
	local settings = { table.unpack(arg, 5) }
	local bpm = settings[1] and settings[1]:match("^tempo=(.+)$")
	if bpm then
		assert(tonumber(bpm) and tonumber(bpm) > 0, "not tempo=BPM: " .. settings[1])
		set_tempo(tonumber(bpm))
		table.remove(settings, 1)
	end
	local track = Session:new_audio_track(2, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true):front()
	local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "bass", false)
	assert(not region:isnil(), "Ardour did not bounce the track")
	track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
	stavel.apply(stavel.add_to(track), settings)
	assert(Session:save_state("", false, false, false, false, false) == 0, "Ardour did not save the session")
	stavel.report(track)
elseif command == "export" then
	assert(load_session(dir, name), "Ardour did not open the session")
	local track = Session:route_by_name("Bass")
	assert(not track:isnil(), "the session has no track named Bass")
	stavel.say("tempo", Temporal.TempoMap.read():quarters_per_minute_at(Temporal.timepos_t(0)))
	stavel.report(track)
	local export = Session:simple_export()
	export:set_range(0, frames)
	assert(export:set_preset(arg[6]), "Ardour has no export preset " .. tostring(arg[6]))
	export:set_folder(arg[5])
	export:set_name("levelled")
	assert(export:check_outputs(), "the export has no outputs")
	assert(export:run_export(), "the export failed")
else
	error("usage: render.lua build|export DIR NAME FRAMES ...")
end
close_session()
