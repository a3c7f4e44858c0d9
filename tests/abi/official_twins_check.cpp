// Compile-only: every struct of our CLAP declarations (plugins/common/clap/abi/) has the size,
// alignment and field offsets of its twin in the official CLAP headers, and the ids, flags and
// constants we declare have the official values. A new struct in abi/ gets its lines here.
// Nothing here runs: the build fails on the first difference.

#include <clap/clap.h>

#include <cstddef>
#include <string_view>

#include "abi/events.h"
#include "abi/gui.h"
#include "abi/params.h"
#include "abi/plugin.h"
#include "abi/ports.h"
#include "abi/process.h"
#include "abi/small_extensions.h"
#include "abi/state.h"
#include "abi/types.h"

// Our type is looked up in namespace clap, the official one in the global namespace. Size is
// compared as well as offsets because a member added or missing at the end moves no other field,
// yet it changes the stride when a host passes an array of the struct.
#define SAME_SIZE(ours, official)                                                                     \
    static_assert(sizeof(clap::ours) == sizeof(official) && alignof(clap::ours) == alignof(official), \
                  #ours " differs in size or alignment from " #official)
// Both sides use one field name, so our members must be spelled as the official ones are; a
// different spelling fails to compile before the assertion is evaluated. Only the position is
// compared, not the field's type or a callback's signature. The offsets quoted below assume 8-byte
// pointers and 8-byte aligned doubles and 64-bit integers.
#define SAME_OFFSET(ours, official, field) \
    static_assert(offsetof(clap::ours, field) == offsetof(official, field), #ours "::" #field " moved")
// Both sides are widened to long long so that enums and signed or unsigned constants of any width
// compare by numeric value. An unsigned 32-bit maximum becomes 4294967295 while a signed -1 stays
// -1, so a constant declared with the wrong signedness fails here instead of matching by its bits.
#define SAME_VALUE(ours, official)                                                        \
    static_assert(static_cast<long long>(clap::ours) == static_cast<long long>(official), \
                  #ours " differs from " #official)
// The string_view makes this a comparison of characters at compile time; two bare char arrays
// would decay to pointers and compare addresses.
#define SAME_TEXT(ours, official) \
    static_assert(std::string_view(clap::ours) == official, #ours " differs from " #official)

// Version comes before the structs that embed it by value (PluginDescriptor, Plugin's Host and
// PluginEntry), where a wrong size here could shift every field behind it.
SAME_OFFSET(Version, clap_version_t, major);
SAME_OFFSET(Version, clap_version_t, minor);
SAME_OFFSET(Version, clap_version_t, revision);
SAME_SIZE(Version, clap_version_t);
// events.h
SAME_SIZE(EventHeader, clap_event_header_t);
// The header packs without padding: size at 0, time at 4, the two 16-bit fields at 8 and 10, flags
// at 12, 16 bytes in all. Each event struct below starts with it, which is what lets a header
// pointer be cast to the full event once space_id and type are known.
SAME_OFFSET(EventHeader, clap_event_header_t, size);
SAME_OFFSET(EventHeader, clap_event_header_t, time);
SAME_OFFSET(EventHeader, clap_event_header_t, space_id);
SAME_OFFSET(EventHeader, clap_event_header_t, type);
SAME_OFFSET(EventHeader, clap_event_header_t, flags);
// A case with hidden padding: after the 16-byte header come note_id at 16, port_index at 20,
// channel at 22 and key at 24, then velocity skips from 26 to 32 for its alignment. The total is
// 40 bytes.
SAME_SIZE(NoteEvent, clap_event_note_t);
SAME_OFFSET(NoteEvent, clap_event_note_t, header);
SAME_OFFSET(NoteEvent, clap_event_note_t, note_id);
SAME_OFFSET(NoteEvent, clap_event_note_t, port_index);
SAME_OFFSET(NoteEvent, clap_event_note_t, channel);
SAME_OFFSET(NoteEvent, clap_event_note_t, key);
SAME_OFFSET(NoteEvent, clap_event_note_t, velocity);
// The pointer in the middle opens a gap: param_id ends at 20, so cookie starts at 24. The note
// address follows at 32 to 42 and value lands at 48, giving 56 bytes.
SAME_SIZE(ParamValueEvent, clap_event_param_value_t);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, header);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, param_id);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, cookie);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, note_id);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, port_index);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, channel);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, key);
SAME_OFFSET(ParamValueEvent, clap_event_param_value_t, value);
// Same shape as ParamValueEvent with amount in the place of value. It is a separate struct on both
// sides, so it needs its own lines; the event type tells a reader which of the two it holds.
SAME_SIZE(ParamModEvent, clap_event_param_mod_t);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, header);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, param_id);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, cookie);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, note_id);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, port_index);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, channel);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, key);
SAME_OFFSET(ParamModEvent, clap_event_param_mod_t, amount);
// One struct serves both the begin and the end of a gesture; only the header's type separates
// them.
SAME_SIZE(ParamGestureEvent, clap_event_param_gesture_t);
SAME_OFFSET(ParamGestureEvent, clap_event_param_gesture_t, header);
SAME_OFFSET(ParamGestureEvent, clap_event_param_gesture_t, param_id);
// The flags say which of the groups below hold meaningful data, so the layout stays the same
// whatever the host supplies. Beat and second positions are 64-bit fixed-point integers, scaled by
// beattime_factor and sectime_factor, while tempo is a double; both kinds are 8 bytes wide, so
// mixing them up would not show in an offset.
SAME_SIZE(TransportEvent, clap_event_transport_t);
SAME_OFFSET(TransportEvent, clap_event_transport_t, header);
SAME_OFFSET(TransportEvent, clap_event_transport_t, flags);
SAME_OFFSET(TransportEvent, clap_event_transport_t, song_pos_beats);
SAME_OFFSET(TransportEvent, clap_event_transport_t, song_pos_seconds);
SAME_OFFSET(TransportEvent, clap_event_transport_t, tempo);
SAME_OFFSET(TransportEvent, clap_event_transport_t, tempo_inc);
SAME_OFFSET(TransportEvent, clap_event_transport_t, loop_start_beats);
SAME_OFFSET(TransportEvent, clap_event_transport_t, loop_end_beats);
SAME_OFFSET(TransportEvent, clap_event_transport_t, loop_start_seconds);
SAME_OFFSET(TransportEvent, clap_event_transport_t, loop_end_seconds);
SAME_OFFSET(TransportEvent, clap_event_transport_t, bar_start);
SAME_OFFSET(TransportEvent, clap_event_transport_t, bar_number);
SAME_OFFSET(TransportEvent, clap_event_transport_t, tsig_num);
SAME_OFFSET(TransportEvent, clap_event_transport_t, tsig_denom);
// The three data bytes start at 18 and end at 21, and the header's 4-byte alignment rounds the
// struct up to 24.
SAME_SIZE(MidiEvent, clap_event_midi_t);
SAME_OFFSET(MidiEvent, clap_event_midi_t, header);
SAME_OFFSET(MidiEvent, clap_event_midi_t, port_index);
SAME_OFFSET(MidiEvent, clap_event_midi_t, data);
// The size member is a callback that returns the number of events, not a byte count as in
// EventHeader. The callbacks receive the list itself and reach the owner's data through ctx.
SAME_SIZE(InputEvents, clap_input_events_t);
SAME_OFFSET(InputEvents, clap_input_events_t, ctx);
SAME_OFFSET(InputEvents, clap_input_events_t, size);
SAME_OFFSET(InputEvents, clap_input_events_t, get);
SAME_SIZE(OutputEvents, clap_output_events_t);
SAME_OFFSET(OutputEvents, clap_output_events_t, ctx);
SAME_OFFSET(OutputEvents, clap_output_events_t, try_push);

// gui.h
SAME_SIZE(Window, clap_window_t);
SAME_OFFSET(Window, clap_window_t, api);
// The four handles are members of one union, so they share the offset right after api, and the api
// string decides which one is valid. On 64-bit Windows x11 is an unsigned long of 4 bytes, so the
// pointer members set the union's size there.
SAME_OFFSET(Window, clap_window_t, cocoa);
SAME_OFFSET(Window, clap_window_t, x11);
SAME_OFFSET(Window, clap_window_t, win32);
SAME_OFFSET(Window, clap_window_t, ptr);
// Three one-byte bools sit at 0, 1 and 2; a padding byte follows, so the aspect ratio integers are
// at 4 and 8 and the size is 12.
SAME_SIZE(GuiResizeHints, clap_gui_resize_hints_t);
SAME_OFFSET(GuiResizeHints, clap_gui_resize_hints_t, can_resize_horizontally);
SAME_OFFSET(GuiResizeHints, clap_gui_resize_hints_t, can_resize_vertically);
SAME_OFFSET(GuiResizeHints, clap_gui_resize_hints_t, preserve_aspect_ratio);
SAME_OFFSET(GuiResizeHints, clap_gui_resize_hints_t, aspect_ratio_width);
SAME_OFFSET(GuiResizeHints, clap_gui_resize_hints_t, aspect_ratio_height);
// The host calls through this table by slot, so order is the contract. Exchanging show and hide
// would keep the size but put show at 112 instead of 104, and the offset lines catch that.
SAME_SIZE(PluginGui, clap_plugin_gui_t);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, is_api_supported);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, get_preferred_api);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, create);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, destroy);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, set_scale);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, get_size);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, can_resize);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, get_resize_hints);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, adjust_size);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, set_size);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, set_parent);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, set_transient);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, suggest_title);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, show);
SAME_OFFSET(PluginGui, clap_plugin_gui_t, hide);
// Host tables run the other way: the host fills them and the plugin calls them. A moved slot would
// make our code call a different host function.
SAME_SIZE(HostGui, clap_host_gui_t);
SAME_OFFSET(HostGui, clap_host_gui_t, resize_hints_changed);
SAME_OFFSET(HostGui, clap_host_gui_t, request_resize);
SAME_OFFSET(HostGui, clap_host_gui_t, request_show);
SAME_OFFSET(HostGui, clap_host_gui_t, request_hide);
SAME_OFFSET(HostGui, clap_host_gui_t, closed);
// With a single callback the offset is zero anyway, so here the size check does the work of
// proving that the table has no second entry.
SAME_SIZE(PluginTimerSupport, clap_plugin_timer_support_t);
SAME_OFFSET(PluginTimerSupport, clap_plugin_timer_support_t, on_timer);
SAME_SIZE(HostTimerSupport, clap_host_timer_support_t);
SAME_OFFSET(HostTimerSupport, clap_host_timer_support_t, register_timer);
SAME_OFFSET(HostTimerSupport, clap_host_timer_support_t, unregister_timer);
SAME_SIZE(PluginPosixFdSupport, clap_plugin_posix_fd_support_t);
SAME_OFFSET(PluginPosixFdSupport, clap_plugin_posix_fd_support_t, on_fd);
SAME_SIZE(HostPosixFdSupport, clap_host_posix_fd_support_t);
SAME_OFFSET(HostPosixFdSupport, clap_host_posix_fd_support_t, register_fd);
SAME_OFFSET(HostPosixFdSupport, clap_host_posix_fd_support_t, modify_fd);
SAME_OFFSET(HostPosixFdSupport, clap_host_posix_fd_support_t, unregister_fd);

// params.h
SAME_SIZE(ParamInfo, clap_param_info_t);
// Name and module are arrays stored inline, not pointers, so name_size and path_size fix where the
// range begins: 16 + 256 = 272 for module, then 272 + 1024 = 1296 for min_value. A wrong array
// length shows up as a moved min_value.
SAME_OFFSET(ParamInfo, clap_param_info_t, id);
SAME_OFFSET(ParamInfo, clap_param_info_t, flags);
SAME_OFFSET(ParamInfo, clap_param_info_t, cookie);
SAME_OFFSET(ParamInfo, clap_param_info_t, name);
SAME_OFFSET(ParamInfo, clap_param_info_t, module);
SAME_OFFSET(ParamInfo, clap_param_info_t, min_value);
SAME_OFFSET(ParamInfo, clap_param_info_t, max_value);
SAME_OFFSET(ParamInfo, clap_param_info_t, default_value);
// This is the callback table the host uses, not the editor's type of the same name in namespace
// stavel, which is indexed by parameter.
SAME_SIZE(PluginParams, clap_plugin_params_t);
SAME_OFFSET(PluginParams, clap_plugin_params_t, count);
SAME_OFFSET(PluginParams, clap_plugin_params_t, get_info);
SAME_OFFSET(PluginParams, clap_plugin_params_t, get_value);
SAME_OFFSET(PluginParams, clap_plugin_params_t, value_to_text);
SAME_OFFSET(PluginParams, clap_plugin_params_t, text_to_value);
SAME_OFFSET(PluginParams, clap_plugin_params_t, flush);
SAME_SIZE(HostParams, clap_host_params_t);
SAME_OFFSET(HostParams, clap_host_params_t, rescan);
SAME_OFFSET(HostParams, clap_host_params_t, clear);
SAME_OFFSET(HostParams, clap_host_params_t, request_flush);

// plugin.h
SAME_SIZE(PluginDescriptor, clap_plugin_descriptor_t);
// The version takes 12 bytes, so the first pointer, id, is padded to 16.
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, clap_version);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, id);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, name);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, vendor);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, url);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, manual_url);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, support_url);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, version);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, description);
SAME_OFFSET(PluginDescriptor, clap_plugin_descriptor_t, features);
// The plugin instance as the host sees it: desc and plugin_data are data, and the callbacks begin
// at 16. Extensions are not members; the host asks for them by id through get_extension.
SAME_SIZE(Plugin, clap_plugin_t);
SAME_OFFSET(Plugin, clap_plugin_t, desc);
SAME_OFFSET(Plugin, clap_plugin_t, plugin_data);
SAME_OFFSET(Plugin, clap_plugin_t, init);
SAME_OFFSET(Plugin, clap_plugin_t, destroy);
SAME_OFFSET(Plugin, clap_plugin_t, activate);
SAME_OFFSET(Plugin, clap_plugin_t, deactivate);
SAME_OFFSET(Plugin, clap_plugin_t, start_processing);
SAME_OFFSET(Plugin, clap_plugin_t, stop_processing);
SAME_OFFSET(Plugin, clap_plugin_t, reset);
SAME_OFFSET(Plugin, clap_plugin_t, process);
SAME_OFFSET(Plugin, clap_plugin_t, get_extension);
SAME_OFFSET(Plugin, clap_plugin_t, on_main_thread);
// The version is embedded here too, so host_data starts at 16 and the strings and callbacks follow
// in 8-byte steps.
SAME_SIZE(Host, clap_host_t);
SAME_OFFSET(Host, clap_host_t, clap_version);
SAME_OFFSET(Host, clap_host_t, host_data);
SAME_OFFSET(Host, clap_host_t, name);
SAME_OFFSET(Host, clap_host_t, vendor);
SAME_OFFSET(Host, clap_host_t, url);
SAME_OFFSET(Host, clap_host_t, version);
SAME_OFFSET(Host, clap_host_t, get_extension);
SAME_OFFSET(Host, clap_host_t, request_restart);
SAME_OFFSET(Host, clap_host_t, request_process);
SAME_OFFSET(Host, clap_host_t, request_callback);
SAME_SIZE(PluginFactory, clap_plugin_factory_t);
SAME_OFFSET(PluginFactory, clap_plugin_factory_t, get_plugin_count);
SAME_OFFSET(PluginFactory, clap_plugin_factory_t, get_plugin_descriptor);
SAME_OFFSET(PluginFactory, clap_plugin_factory_t, create_plugin);
// The host reads this struct from the loaded library before any other exchange, so a shifted
// member would break loading itself, ahead of every other table here.
SAME_SIZE(PluginEntry, clap_plugin_entry_t);
SAME_OFFSET(PluginEntry, clap_plugin_entry_t, clap_version);
SAME_OFFSET(PluginEntry, clap_plugin_entry_t, init);
SAME_OFFSET(PluginEntry, clap_plugin_entry_t, deinit);
SAME_OFFSET(PluginEntry, clap_plugin_entry_t, get_factory);

// ports.h
SAME_SIZE(AudioPortInfo, clap_audio_port_info_t);
// The inline name follows a 4-byte id, so flags is at 260 and channel_count at 264; port_type is a
// pointer and moves up from 268 to 272. The trailing in_place_pair ends at 284 and the size rounds
// to 288.
SAME_OFFSET(AudioPortInfo, clap_audio_port_info_t, id);
SAME_OFFSET(AudioPortInfo, clap_audio_port_info_t, name);
SAME_OFFSET(AudioPortInfo, clap_audio_port_info_t, flags);
SAME_OFFSET(AudioPortInfo, clap_audio_port_info_t, channel_count);
SAME_OFFSET(AudioPortInfo, clap_audio_port_info_t, port_type);
SAME_OFFSET(AudioPortInfo, clap_audio_port_info_t, in_place_pair);
SAME_SIZE(PluginAudioPorts, clap_plugin_audio_ports_t);
SAME_OFFSET(PluginAudioPorts, clap_plugin_audio_ports_t, count);
SAME_OFFSET(PluginAudioPorts, clap_plugin_audio_ports_t, get);
// Each main-port group begins with a bool that pads differently: has_main_input at 268 puts its
// channel count at 272 and its port type at 280, while has_main_output at 288 is followed by 292
// and 296.
SAME_SIZE(AudioPortsConfig, clap_audio_ports_config_t);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, id);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, name);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, input_port_count);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, output_port_count);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, has_main_input);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, main_input_channel_count);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, main_input_port_type);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, has_main_output);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, main_output_channel_count);
SAME_OFFSET(AudioPortsConfig, clap_audio_ports_config_t, main_output_port_type);
SAME_SIZE(PluginAudioPortsConfig, clap_plugin_audio_ports_config_t);
SAME_OFFSET(PluginAudioPortsConfig, clap_plugin_audio_ports_config_t, count);
SAME_OFFSET(PluginAudioPortsConfig, clap_plugin_audio_ports_config_t, get);
SAME_OFFSET(PluginAudioPortsConfig, clap_plugin_audio_ports_config_t, select);
// Unlike in AudioPortInfo, the name comes last here, after three 32-bit fields, so it starts at
// 12.
SAME_SIZE(NotePortInfo, clap_note_port_info_t);
SAME_OFFSET(NotePortInfo, clap_note_port_info_t, id);
SAME_OFFSET(NotePortInfo, clap_note_port_info_t, supported_dialects);
SAME_OFFSET(NotePortInfo, clap_note_port_info_t, preferred_dialect);
SAME_OFFSET(NotePortInfo, clap_note_port_info_t, name);
SAME_SIZE(PluginNotePorts, clap_plugin_note_ports_t);
SAME_OFFSET(PluginNotePorts, clap_plugin_note_ports_t, count);
SAME_OFFSET(PluginNotePorts, clap_plugin_note_ports_t, get);

// process.h
SAME_SIZE(AudioBuffer, clap_audio_buffer_t);
// A process call passes arrays of these, so a size other than 32 would misplace the second buffer
// even with each offset right.
SAME_OFFSET(AudioBuffer, clap_audio_buffer_t, data32);
SAME_OFFSET(AudioBuffer, clap_audio_buffer_t, data64);
SAME_OFFSET(AudioBuffer, clap_audio_buffer_t, channel_count);
SAME_OFFSET(AudioBuffer, clap_audio_buffer_t, latency);
SAME_OFFSET(AudioBuffer, clap_audio_buffer_t, constant_mask);
// The two port counts come after both buffer pointers, at 40 and 44, rather than next to the
// pointer each belongs to.
SAME_SIZE(Process, clap_process_t);
SAME_OFFSET(Process, clap_process_t, steady_time);
SAME_OFFSET(Process, clap_process_t, frames_count);
SAME_OFFSET(Process, clap_process_t, transport);
SAME_OFFSET(Process, clap_process_t, audio_inputs);
SAME_OFFSET(Process, clap_process_t, audio_outputs);
SAME_OFFSET(Process, clap_process_t, audio_inputs_count);
SAME_OFFSET(Process, clap_process_t, audio_outputs_count);
SAME_OFFSET(Process, clap_process_t, in_events);
SAME_OFFSET(Process, clap_process_t, out_events);

// small_extensions.h
SAME_SIZE(PluginLatency, clap_plugin_latency_t);
SAME_OFFSET(PluginLatency, clap_plugin_latency_t, get);
SAME_SIZE(HostLatency, clap_host_latency_t);
SAME_OFFSET(HostLatency, clap_host_latency_t, changed);
SAME_SIZE(PluginTail, clap_plugin_tail_t);
SAME_OFFSET(PluginTail, clap_plugin_tail_t, get);
SAME_SIZE(PluginRender, clap_plugin_render_t);
SAME_OFFSET(PluginRender, clap_plugin_render_t, has_hard_realtime_requirement);
SAME_OFFSET(PluginRender, clap_plugin_render_t, set);
// Every member is inline, so the constants for name length and controls per page set the offsets:
// page_id at 256, page_name at 260, param_ids at 516, and after eight 4-byte ids is_for_preset at
// 548.
SAME_SIZE(RemoteControlsPage, clap_remote_controls_page_t);
SAME_OFFSET(RemoteControlsPage, clap_remote_controls_page_t, section_name);
SAME_OFFSET(RemoteControlsPage, clap_remote_controls_page_t, page_id);
SAME_OFFSET(RemoteControlsPage, clap_remote_controls_page_t, page_name);
SAME_OFFSET(RemoteControlsPage, clap_remote_controls_page_t, param_ids);
SAME_OFFSET(RemoteControlsPage, clap_remote_controls_page_t, is_for_preset);
SAME_SIZE(PluginRemoteControls, clap_plugin_remote_controls_t);
SAME_OFFSET(PluginRemoteControls, clap_plugin_remote_controls_t, count);
SAME_OFFSET(PluginRemoteControls, clap_plugin_remote_controls_t, get);
SAME_SIZE(HostThreadCheck, clap_host_thread_check_t);
SAME_OFFSET(HostThreadCheck, clap_host_thread_check_t, is_main_thread);
SAME_OFFSET(HostThreadCheck, clap_host_thread_check_t, is_audio_thread);
SAME_SIZE(HostVoiceInfo, clap_host_voice_info_t);
SAME_OFFSET(HostVoiceInfo, clap_host_voice_info_t, changed);
SAME_SIZE(HostLog, clap_host_log_t);
SAME_OFFSET(HostLog, clap_host_log_t, log);
// Severities travel to the host as plain numbers through HostLog's log callback, so a wrong one
// would be filed under another level.
SAME_VALUE(log_error, CLAP_LOG_ERROR);
SAME_VALUE(log_host_misbehaving, CLAP_LOG_HOST_MISBEHAVING);
SAME_VALUE(log_plugin_misbehaving, CLAP_LOG_PLUGIN_MISBEHAVING);

// state.h
SAME_SIZE(InputStream, clap_istream_t);
// Both streams have the same shape, ctx followed by one callback; the member names read and write
// keep the two from being swapped here.
SAME_OFFSET(InputStream, clap_istream_t, ctx);
SAME_OFFSET(InputStream, clap_istream_t, read);
SAME_SIZE(OutputStream, clap_ostream_t);
SAME_OFFSET(OutputStream, clap_ostream_t, ctx);
SAME_OFFSET(OutputStream, clap_ostream_t, write);
SAME_SIZE(PluginState, clap_plugin_state_t);
SAME_OFFSET(PluginState, clap_plugin_state_t, save);
SAME_OFFSET(PluginState, clap_plugin_state_t, load);
SAME_SIZE(HostState, clap_host_state_t);
SAME_OFFSET(HostState, clap_host_state_t, mark_dirty);

// types.h
SAME_SIZE(Version, clap_version_t);
// These assertions also open the list; repeating a static_assert is legal and generates no code.
SAME_OFFSET(Version, clap_version_t, major);
SAME_OFFSET(Version, clap_version_t, minor);
SAME_OFFSET(Version, clap_version_t, revision);

// Ids, flags and constants.
SAME_VALUE(name_size, CLAP_NAME_SIZE);
SAME_VALUE(path_size, CLAP_PATH_SIZE);
SAME_VALUE(invalid_id, CLAP_INVALID_ID);
// The factor is 2 to the power 31, one more than a signed 32-bit integer can hold, which is why
// the comparison needs a wider type.
SAME_VALUE(beattime_factor, CLAP_BEATTIME_FACTOR);
SAME_VALUE(sectime_factor, CLAP_SECTIME_FACTOR);
SAME_VALUE(core_event_space, CLAP_CORE_EVENT_SPACE_ID);
// Compared with the integer limit itself rather than with a CLAP_ name.
SAME_VALUE(infinite_tail, INT32_MAX); // the tail extension's "infinite"
SAME_VALUE(remote_controls_count, CLAP_REMOTE_CONTROLS_COUNT);

// Types are consecutive numbers that have meaning only together with the core event space. Note
// expression, sysex and MIDI 2 events have their number checked here but no struct lines above.
SAME_VALUE(event_note_on, CLAP_EVENT_NOTE_ON);
SAME_VALUE(event_note_off, CLAP_EVENT_NOTE_OFF);
SAME_VALUE(event_note_choke, CLAP_EVENT_NOTE_CHOKE);
SAME_VALUE(event_note_end, CLAP_EVENT_NOTE_END);
SAME_VALUE(event_note_expression, CLAP_EVENT_NOTE_EXPRESSION);
SAME_VALUE(event_param_value, CLAP_EVENT_PARAM_VALUE);
SAME_VALUE(event_param_mod, CLAP_EVENT_PARAM_MOD);
SAME_VALUE(event_param_gesture_begin, CLAP_EVENT_PARAM_GESTURE_BEGIN);
SAME_VALUE(event_param_gesture_end, CLAP_EVENT_PARAM_GESTURE_END);
SAME_VALUE(event_transport, CLAP_EVENT_TRANSPORT);
SAME_VALUE(event_midi, CLAP_EVENT_MIDI);
SAME_VALUE(event_midi_sysex, CLAP_EVENT_MIDI_SYSEX);
SAME_VALUE(event_midi2, CLAP_EVENT_MIDI2);

// Single bits, combined in TransportEvent's flags, so each must match on its own.
SAME_VALUE(transport_has_tempo, CLAP_TRANSPORT_HAS_TEMPO);
SAME_VALUE(transport_has_beats_timeline, CLAP_TRANSPORT_HAS_BEATS_TIMELINE);
SAME_VALUE(transport_has_seconds_timeline, CLAP_TRANSPORT_HAS_SECONDS_TIMELINE);
SAME_VALUE(transport_has_time_signature, CLAP_TRANSPORT_HAS_TIME_SIGNATURE);
SAME_VALUE(transport_is_playing, CLAP_TRANSPORT_IS_PLAYING);
SAME_VALUE(transport_is_recording, CLAP_TRANSPORT_IS_RECORDING);
SAME_VALUE(transport_is_loop_active, CLAP_TRANSPORT_IS_LOOP_ACTIVE);
SAME_VALUE(transport_is_within_pre_roll, CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL);

// Bits for ParamInfo's flags. They run past 16 bits, param_is_enum being bit 16, so the field
// needs its full 32-bit width.
SAME_VALUE(param_is_stepped, CLAP_PARAM_IS_STEPPED);
SAME_VALUE(param_is_periodic, CLAP_PARAM_IS_PERIODIC);
SAME_VALUE(param_is_hidden, CLAP_PARAM_IS_HIDDEN);
SAME_VALUE(param_is_readonly, CLAP_PARAM_IS_READONLY);
SAME_VALUE(param_is_bypass, CLAP_PARAM_IS_BYPASS);
SAME_VALUE(param_is_automatable, CLAP_PARAM_IS_AUTOMATABLE);
SAME_VALUE(param_is_automatable_per_note_id, CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID);
SAME_VALUE(param_is_automatable_per_key, CLAP_PARAM_IS_AUTOMATABLE_PER_KEY);
SAME_VALUE(param_is_automatable_per_channel, CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL);
SAME_VALUE(param_is_automatable_per_port, CLAP_PARAM_IS_AUTOMATABLE_PER_PORT);
SAME_VALUE(param_is_modulatable, CLAP_PARAM_IS_MODULATABLE);
SAME_VALUE(param_is_modulatable_per_note_id, CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID);
SAME_VALUE(param_is_modulatable_per_key, CLAP_PARAM_IS_MODULATABLE_PER_KEY);
SAME_VALUE(param_is_modulatable_per_channel, CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL);
SAME_VALUE(param_is_modulatable_per_port, CLAP_PARAM_IS_MODULATABLE_PER_PORT);
SAME_VALUE(param_requires_process, CLAP_PARAM_REQUIRES_PROCESS);
SAME_VALUE(param_is_enum, CLAP_PARAM_IS_ENUM);
// A separate set of bits that starts again at 1 and goes to HostParams' rescan. Its values overlap
// the flags above, so the compiler would accept one in place of the other.
SAME_VALUE(param_rescan_values, CLAP_PARAM_RESCAN_VALUES);
SAME_VALUE(param_rescan_text, CLAP_PARAM_RESCAN_TEXT);
SAME_VALUE(param_rescan_info, CLAP_PARAM_RESCAN_INFO);
SAME_VALUE(param_rescan_all, CLAP_PARAM_RESCAN_ALL);

// The return values of Plugin's process. Error is zero, so a zero-initialised status reports
// failure.
SAME_VALUE(process_error, CLAP_PROCESS_ERROR);
SAME_VALUE(process_continue, CLAP_PROCESS_CONTINUE);
SAME_VALUE(process_continue_if_not_quiet, CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
SAME_VALUE(process_tail, CLAP_PROCESS_TAIL);
SAME_VALUE(process_sleep, CLAP_PROCESS_SLEEP);

SAME_VALUE(audio_port_is_main, CLAP_AUDIO_PORT_IS_MAIN);
SAME_VALUE(audio_port_supports_64bits, CLAP_AUDIO_PORT_SUPPORTS_64BITS);
SAME_VALUE(audio_port_prefers_64bits, CLAP_AUDIO_PORT_PREFERS_64BITS);
SAME_VALUE(audio_port_requires_common_sample_size, CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE);
// Dialects are bits: supported_dialects may combine several, while preferred_dialect names one.
SAME_VALUE(note_dialect_clap, CLAP_NOTE_DIALECT_CLAP);
SAME_VALUE(note_dialect_midi, CLAP_NOTE_DIALECT_MIDI);
SAME_VALUE(note_dialect_midi_mpe, CLAP_NOTE_DIALECT_MIDI_MPE);
SAME_VALUE(note_dialect_midi2, CLAP_NOTE_DIALECT_MIDI2);
SAME_VALUE(fd_read, CLAP_POSIX_FD_READ);
SAME_VALUE(fd_write, CLAP_POSIX_FD_WRITE);
SAME_VALUE(fd_error, CLAP_POSIX_FD_ERROR);
// Render modes are alternatives passed to PluginRender's set, not bits to combine.
SAME_VALUE(render_realtime, CLAP_RENDER_REALTIME);
SAME_VALUE(render_offline, CLAP_RENDER_OFFLINE);

// Passed to PluginEntry's get_factory; a host that gets no factory for this id finds no plugins.
SAME_TEXT(plugin_factory_id, CLAP_PLUGIN_FACTORY_ID);
// Extension ids are matched as text by get_extension on both sides, and one id, such as the timer
// one, can name a plugin table and a host table. A single wrong character would leave the
// extension undiscovered without an error.
SAME_TEXT(ext_params, CLAP_EXT_PARAMS);
SAME_TEXT(ext_state, CLAP_EXT_STATE);
SAME_TEXT(ext_gui, CLAP_EXT_GUI);
SAME_TEXT(ext_timer_support, CLAP_EXT_TIMER_SUPPORT);
SAME_TEXT(ext_posix_fd_support, CLAP_EXT_POSIX_FD_SUPPORT);
SAME_TEXT(ext_audio_ports, CLAP_EXT_AUDIO_PORTS);
SAME_TEXT(ext_audio_ports_config, CLAP_EXT_AUDIO_PORTS_CONFIG);
SAME_TEXT(ext_note_ports, CLAP_EXT_NOTE_PORTS);
SAME_TEXT(ext_latency, CLAP_EXT_LATENCY);
SAME_TEXT(ext_tail, CLAP_EXT_TAIL);
SAME_TEXT(ext_render, CLAP_EXT_RENDER);
SAME_TEXT(ext_remote_controls, CLAP_EXT_REMOTE_CONTROLS);
SAME_TEXT(ext_thread_check, CLAP_EXT_THREAD_CHECK);
SAME_TEXT(ext_voice_info, CLAP_EXT_VOICE_INFO);
SAME_TEXT(ext_log, CLAP_EXT_LOG);
// These strings go into Window's api member and choose the union member to read. Wayland has an id
// but no handle of its own in the union.
SAME_TEXT(window_api_win32, CLAP_WINDOW_API_WIN32);
SAME_TEXT(window_api_cocoa, CLAP_WINDOW_API_COCOA);
SAME_TEXT(window_api_x11, CLAP_WINDOW_API_X11);
SAME_TEXT(window_api_wayland, CLAP_WINDOW_API_WAYLAND);
// Port types are strings as well, pointed to by port_type in AudioPortInfo and by the main port
// types in AudioPortsConfig.
SAME_TEXT(port_mono, CLAP_PORT_MONO);
SAME_TEXT(port_stereo, CLAP_PORT_STEREO);
