-- Run by ardour7-lua for render_test.py.
--   render.lua build DIR NAME FRAMES [index=value ...]
--     A new 48 kHz session NAME in DIR whose stereo track "Bass" holds one region of FRAMES frames
--     at the start and Stavel.vst3 with the given values (stavel.lua). Ardour's Lua has no file
--     import, so the region is bounced from the empty track: Ardour writes its two files (silence),
--     which the test then overwrites with its bass line.
--   render.lua export DIR NAME FRAMES OUT PRESET
--     The session opened, its Stavel reported, and frames 0 to FRAMES of the master bus exported
--     into the folder OUT with the export preset whose id is PRESET, through Ardour's own export
--     (freewheeling, with Ardour's latency compensation, as a user's export runs).
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local stavel = dofile(here .. "stavel.lua")
local command, dir, name, frames = arg[1], arg[2], arg[3], tonumber(arg[4])
assert(frames and frames > 0, "FRAMES must be a positive number")

if command == "build" then
	assert(create_session(dir, name, 48000), "Ardour did not create the session")
	local track = Session:new_audio_track(2, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true):front()
	local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "bass", false)
	assert(not region:isnil(), "Ardour did not bounce the track")
	track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
	stavel.apply(stavel.add_to(track), { table.unpack(arg, 5) })
	assert(Session:save_state("", false, false, false, false, false) == 0, "Ardour did not save the session")
	stavel.report(track)
elseif command == "export" then
	assert(load_session(dir, name), "Ardour did not open the session")
	local track = Session:route_by_name("Bass")
	assert(not track:isnil(), "the session has no track named Bass")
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
