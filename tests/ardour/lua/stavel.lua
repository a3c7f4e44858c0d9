-- Shared by session.lua and render.lua (loaded with dofile): Stavel.vst3 put on a track, its
-- parameters set, and what Ardour reports of it, printed as tab-separated lines that begin with
-- "STAVEL" for the Python test to read.
local stavel = {}

-- ardour7-lua's print() joins its arguments with spaces; names have spaces too.
local function say(...)
	local fields = { "STAVEL" }
	for i = 1, select("#", ...) do
		fields[#fields + 1] = tostring(select(i, ...))
	end
	print(table.concat(fields, "\t"))
end
stavel.say = say

function stavel.add_to(track)
	local proc = ARDOUR.LuaAPI.new_plugin(Session, "Stavel", ARDOUR.PluginType.VST3, "")
	-- A plug-in Ardour does not know comes back nil, and Ardour 7.3 crashes on adding nil.
	assert(not proc:isnil(), "Ardour does not know a VST3 plug-in named Stavel")
	assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "Ardour did not add Stavel to the track")
	return proc
end

-- Ardour holds a VST 3 parameter in the plug-in's plain units, through the plug-in's
-- normalizedParamToPlain: a plug-in whose conversion is the identity shows 0 to 1, one that
-- converts shows its plain range.
local function range_of(plugin, index)
	local _, refs = plugin:get_parameter_descriptor(index, ARDOUR.ParameterDescriptor())
	return refs[2].lower, refs[2].upper
end

-- settings: "index=plain:normalised" strings; the value set is the one in Ardour's units.
function stavel.apply(proc, settings)
	local plugin = proc:to_insert():plugin(0)
	for _, setting in ipairs(settings) do
		local index, plain, normalised = setting:match("^(%d+)=([^:]+):(.+)$")
		assert(index and tonumber(plain) and tonumber(normalised), "not index=plain:normalised: " .. setting)
		local lower, upper = range_of(plugin, tonumber(index))
		local value = (lower == 0 and upper == 1) and tonumber(normalised) or tonumber(plain)
		assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), value), "Ardour refused parameter " .. setting)
	end
	-- The processor takes parameter changes in its process calls, and the state Ardour saves is
	-- the processor's: let the engine run a few cycles, as it always has before a user saves.
	assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 10000), "the engine ran no process cycle")
end

function stavel.report(track)
	say("rate", Session:nominal_sample_rate())
	for info in ARDOUR.LuaAPI.list_plugins():iter() do
		if info.type == ARDOUR.PluginType.VST3 and info.name == "Stavel" then
			say("known", info.path)
		end
	end
	for name in Session:unknown_processors():iter() do
		say("unknown", name)
	end
	local proc = track:nth_plugin(0)
	if proc:isnil() then
		say("missing")
		return
	end
	local plugin = proc:to_insert():plugin(0)
	say("plugin", plugin:name(), plugin:maker(), plugin:unique_id())
	say("latency", proc:signal_latency())
	for i = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
			local value = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
			local lower, upper = range_of(plugin, i)
			say("param", i, plugin:parameter_label(i), value, lower, upper)
		end
	end
end

return stavel
