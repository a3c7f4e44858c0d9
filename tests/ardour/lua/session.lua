-- Run by ardour7-lua, as the tests in session_test.py and fixture_test.py do.
--   session.lua create DIR NAME [index=value ...]
--     A new 48 kHz session NAME in DIR with one stereo audio track, "Bass", holding Stavel.vst3
--     with the given parameter values (stavel.lua); saved, closed, and reported before closing.
--   session.lua open DIR NAME [SNAPSHOT]
--     The saved session opened and its Stavel reported; with SNAPSHOT, saved again under that
--     name (DIR/SNAPSHOT.ardour) once the engine has run.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local stavel = dofile(here .. "stavel.lua")
local command, dir, name = arg[1], arg[2], arg[3]

if command == "create" then
	assert(create_session(dir, name, 48000), "Ardour did not create the session")
	local tracks = Session:new_audio_track(2, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	local track = tracks:front()
	stavel.apply(stavel.add_to(track), { table.unpack(arg, 4) })
	assert(Session:save_state("", false, false, false, false, false) == 0, "Ardour did not save the session")
	stavel.report(track)
elseif command == "open" then
	assert(load_session(dir, name), "Ardour did not open the session")
	local track = Session:route_by_name("Bass")
	assert(not track:isnil(), "the session has no track named Bass")
	stavel.report(track)
	if arg[4] then
		assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 10000), "the engine ran no process cycle")
		assert(Session:save_state(arg[4], false, false, false, false, false) == 0, "Ardour did not save the snapshot")
	end
else
	error("usage: session.lua create|open DIR NAME ...")
end
close_session()
