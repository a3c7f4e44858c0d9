// Compile-only: every struct of our CLAP declarations (plugins/common/clap/abi/) has the size,
// alignment and fields of its twin in the official CLAP headers: each field at the same offset
// with a twin type (the same scalar type; pointers to twin structs; function pointers whose
// result and parameters are twins, one by one), and every id, flag and constant we declare has
// the official value. Nothing here runs: the build fails on the first difference.
//
// The official headers are CLAP 1.1.6 (unpacked by scripts/official-headers.sh); our declarations
// are of CLAP 1.2.2, whose few additions over 1.1.6 are written here as numbers. A new struct in
// abi/ gets a line in the table of twins and its fields below.

#include <clap/clap.h>

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "abi/events.h"
#include "abi/gui.h"
#include "abi/params.h"
#include "abi/plugin.h"
#include "abi/ports.h"
#include "abi/process.h"
#include "abi/small_extensions.h"
#include "abi/state.h"
#include "abi/types.h"

namespace {

// Which official struct each of ours stands for; a struct without a twin here has none.
template <class Ours>
struct OfficialTwin {};

// Declared ahead of its definition because the two templates call each other: a function's check
// leads to its parameter types, and a parameter may itself be a pointer to a function.
template <class Ours, class Official>
constexpr bool twin_types();

// The arguments only let the compiler deduce both results and parameter lists; the pointers are
// never called, so null ones will do. A const on a by-value parameter is not part of a function's
// type and makes no difference here.
template <class R1, class... A1, class R2, class... A2>
constexpr bool twin_signatures(R1 (*)(A1...), R2 (*)(A2...)) {
    // This has to be an if constexpr: expanding A1 and A2 side by side is ill-formed when the
    // packs differ in length, so a missing parameter would end in a template error instead of a
    // plain false.
    if constexpr (sizeof...(A1) != sizeof...(A2)) {
        return false;
    } else {
        // Without parameters the fold over && is true, and the results alone decide.
        return twin_types<R1, R2>() && (twin_types<A1, A2>() && ...);
    }
}

// Takes one layer off both types per call and goes on with what is inside, until a pair of structs
// or scalars decides. A pair that does not match in kind, such as a pointer against an integer,
// falls through to a branch that gives false.
template <class Ours, class Official>
constexpr bool twin_types() {
    using A = std::remove_cv_t<Ours>;
    using B = std::remove_cv_t<Official>;
    // Compared before remove_cv_t's result is used, and again in each call, so const counts at
    // every layer: const char* against char* passes the pointer layer and fails at the character.
    if constexpr (std::is_const_v<Ours> != std::is_const_v<Official>) {
        return false;
    } else if constexpr (std::is_array_v<A> || std::is_array_v<B>) {
        // One array is enough to come here. The extent of a type that is no array is 0, so
        // char[256] against char gives false. An array of arrays comes back here for its inner
        // dimension.
        return std::extent_v<A> == std::extent_v<B> && twin_types<std::remove_extent_t<A>, std::remove_extent_t<B>>();
    } else if constexpr (std::is_pointer_v<A> && std::is_pointer_v<B>) {
        // From here on the const of the pointee is compared, by the next call.
        return twin_types<std::remove_pointer_t<A>, std::remove_pointer_t<B>>();
    } else if constexpr (std::is_function_v<A> && std::is_function_v<B>) {
        // A function type cannot be passed as a value, so null pointers to both functions carry
        // the types into the deduction.
        return twin_signatures(static_cast<A*>(nullptr), static_cast<B*>(nullptr));
    } else if constexpr (std::is_class_v<A>) {
        // Asks whether the table of twins has an entry for A. The primary template is empty, so a
        // struct that is not listed gives false, and the build stops with the message of the field
        // being checked.
        if constexpr (requires { typename OfficialTwin<A>::type; }) {
            // Structs are matched by their entry in the table, without a look at their fields.
            // That ends the recursion for structs that point to themselves or to each other; it
            // also means that the layout of each listed struct needs its own size and field lines
            // below.
            return std::is_same_v<typename OfficialTwin<A>::type, B>;
        } else {
            return false;
        }
    } else {
        // Scalars, void and mixed pairs must be the very same type: int32_t against uint32_t fails
        // although both have four bytes. Aliases do not count, only the types they stand for.
        return std::is_same_v<A, B>;
    }
}

} // namespace

// Adds one entry to the table by specializing OfficialTwin. It must be used in the namespace of
// that template, hence the reopened unnamed namespace below, and before any check looks the struct
// up: a specialization after the first implicit use is an error. The semicolon comes from the
// place of use.
#define TWIN(ours, official)          \
    template <>                       \
    struct OfficialTwin<clap::ours> { \
        using type = official;        \
    }
// Size and alignment of a struct whose twin has no more and no fewer fields than ours.
#define SAME_SIZE(ours)                                                               \
    static_assert(sizeof(clap::ours) == sizeof(OfficialTwin<clap::ours>::type) &&     \
                      alignof(clap::ours) == alignof(OfficialTwin<clap::ours>::type), \
                  #ours " differs in size or alignment from its twin")
// The offset and the type are separate assertions, since neither implies the other: two int16_t
// fields could swap places with their types intact, and a float could take the place of an int32_t
// at the same offset. The one field name is used on both sides, so ours must be spelled like the
// official one.
#define SAME_FIELD(ours, field)                                                                               \
    static_assert(offsetof(clap::ours, field) == offsetof(OfficialTwin<clap::ours>::type, field),             \
                  #ours "::" #field " moved");                                                                \
    static_assert(twin_types<decltype(clap::ours::field), decltype(OfficialTwin<clap::ours>::type::field)>(), \
                  #ours "::" #field " has another type")
// Both sides are widened to long long, so an enumerator and an integer constant compare by value,
// whatever their types and signedness.
#define SAME_VALUE(ours, official)                                                        \
    static_assert(static_cast<long long>(clap::ours) == static_cast<long long>(official), \
                  #ours " differs from " #official)
// Comparing as string_view reads the characters; two arrays compared directly would only compare
// addresses. The official side is used as written, so it can also be a literal.
#define SAME_TEXT(ours, official) \
    static_assert(std::string_view(clap::ours) == official, #ours " differs from " #official)

namespace {

// The table stands before the first check because checks of one struct look up others: the header
// field of NoteEvent passes only because EventHeader is listed. An entry by itself proves nothing
// about the layout.
TWIN(Version, clap_version_t);
TWIN(EventHeader, clap_event_header_t);
TWIN(NoteEvent, clap_event_note_t);
TWIN(ParamValueEvent, clap_event_param_value_t);
TWIN(ParamModEvent, clap_event_param_mod_t);
TWIN(ParamGestureEvent, clap_event_param_gesture_t);
TWIN(TransportEvent, clap_event_transport_t);
TWIN(MidiEvent, clap_event_midi_t);
TWIN(InputEvents, clap_input_events_t);
TWIN(OutputEvents, clap_output_events_t);
TWIN(Window, clap_window_t);
TWIN(GuiResizeHints, clap_gui_resize_hints_t);
TWIN(PluginGui, clap_plugin_gui_t);
TWIN(HostGui, clap_host_gui_t);
TWIN(PluginTimerSupport, clap_plugin_timer_support_t);
TWIN(HostTimerSupport, clap_host_timer_support_t);
TWIN(PluginPosixFdSupport, clap_plugin_posix_fd_support_t);
TWIN(HostPosixFdSupport, clap_host_posix_fd_support_t);
TWIN(ParamInfo, clap_param_info_t);
TWIN(PluginParams, clap_plugin_params_t);
TWIN(HostParams, clap_host_params_t);
TWIN(PluginDescriptor, clap_plugin_descriptor_t);
// Plugin and Host are parameters of many of the function pointers below. Without these two entries
// each of those signatures would fail.
TWIN(Plugin, clap_plugin_t);
TWIN(Host, clap_host_t);
TWIN(PluginFactory, clap_plugin_factory_t);
TWIN(PluginEntry, clap_plugin_entry_t);
TWIN(AudioPortInfo, clap_audio_port_info_t);
TWIN(PluginAudioPorts, clap_plugin_audio_ports_t);
TWIN(AudioPortsConfig, clap_audio_ports_config_t);
TWIN(PluginAudioPortsConfig, clap_plugin_audio_ports_config_t);
TWIN(NotePortInfo, clap_note_port_info_t);
TWIN(PluginNotePorts, clap_plugin_note_ports_t);
TWIN(AudioBuffer, clap_audio_buffer_t);
TWIN(Process, clap_process_t);
TWIN(PluginLatency, clap_plugin_latency_t);
TWIN(HostLatency, clap_host_latency_t);
TWIN(PluginTail, clap_plugin_tail_t);
TWIN(PluginRender, clap_plugin_render_t);
TWIN(RemoteControlsPage, clap_remote_controls_page_t); // 1.1.6's draft: 1.2 adds a field, below
// Its get function takes a pointer to a page. That passes through the entry above, by name,
// although the two pages differ in size.
TWIN(PluginRemoteControls, clap_plugin_remote_controls_t);
TWIN(HostThreadCheck, clap_host_thread_check_t);
TWIN(HostVoiceInfo, clap_host_voice_info_t);
TWIN(HostLog, clap_host_log_t);
// The names do not follow one rule (InputStream is clap_istream_t), so every pair is written out.
TWIN(InputStream, clap_istream_t);
TWIN(OutputStream, clap_ostream_t);
TWIN(PluginState, clap_plugin_state_t);
TWIN(HostState, clap_host_state_t);

// types.h
SAME_SIZE(Version);
// Version sits by value at the start of the descriptor, the host and the entry below, so its size
// decides where their next fields begin: its three 32-bit numbers take 12 bytes, and a pointer
// aligned to 8 follows at 16.
SAME_FIELD(Version, major);
SAME_FIELD(Version, minor);
SAME_FIELD(Version, revision);

// events.h
SAME_SIZE(EventHeader);
// Each event struct starts with this header, so a change here would move the fields of all of
// them.
SAME_FIELD(EventHeader, size);
SAME_FIELD(EventHeader, time);
SAME_FIELD(EventHeader, space_id);
SAME_FIELD(EventHeader, type);
SAME_FIELD(EventHeader, flags);
SAME_SIZE(NoteEvent);
// The header is held by value, so its type is settled by the table, while its inner layout was
// checked just above.
SAME_FIELD(NoteEvent, header);
SAME_FIELD(NoteEvent, note_id);
SAME_FIELD(NoteEvent, port_index);
SAME_FIELD(NoteEvent, channel);
SAME_FIELD(NoteEvent, key);
// With the 16-byte header, note_id is at 16 and the three 16-bit fields at 20, 22 and 24. They end
// at 26, and where a double is aligned to 8, velocity sits at 32. The offset check thus covers the
// padding too.
SAME_FIELD(NoteEvent, velocity);
SAME_SIZE(ParamValueEvent);
SAME_FIELD(ParamValueEvent, header);
SAME_FIELD(ParamValueEvent, param_id);
// An untyped pointer: after the pointer layer void is compared with void in the last branch.
SAME_FIELD(ParamValueEvent, cookie);
SAME_FIELD(ParamValueEvent, note_id);
SAME_FIELD(ParamValueEvent, port_index);
SAME_FIELD(ParamValueEvent, channel);
SAME_FIELD(ParamValueEvent, key);
SAME_FIELD(ParamValueEvent, value);
SAME_SIZE(ParamModEvent);
SAME_FIELD(ParamModEvent, header);
SAME_FIELD(ParamModEvent, param_id);
SAME_FIELD(ParamModEvent, cookie);
SAME_FIELD(ParamModEvent, note_id);
SAME_FIELD(ParamModEvent, port_index);
SAME_FIELD(ParamModEvent, channel);
SAME_FIELD(ParamModEvent, key);
// The struct repeats ParamValueEvent except that the last field is called amount. They are
// unrelated types on both sides, so each needs its own lines.
SAME_FIELD(ParamModEvent, amount);
SAME_SIZE(ParamGestureEvent);
SAME_FIELD(ParamGestureEvent, header);
SAME_FIELD(ParamGestureEvent, param_id);
SAME_SIZE(TransportEvent);
SAME_FIELD(TransportEvent, header);
SAME_FIELD(TransportEvent, flags);
// The official beat and second times are aliases of int64_t. Ours must come down to that same
// type: where int64_t is long, a long long of equal width would fail.
SAME_FIELD(TransportEvent, song_pos_beats);
SAME_FIELD(TransportEvent, song_pos_seconds);
SAME_FIELD(TransportEvent, tempo);
SAME_FIELD(TransportEvent, tempo_inc);
SAME_FIELD(TransportEvent, loop_start_beats);
SAME_FIELD(TransportEvent, loop_end_beats);
SAME_FIELD(TransportEvent, loop_start_seconds);
SAME_FIELD(TransportEvent, loop_end_seconds);
SAME_FIELD(TransportEvent, bar_start);
SAME_FIELD(TransportEvent, bar_number);
SAME_FIELD(TransportEvent, tsig_num);
SAME_FIELD(TransportEvent, tsig_denom);
SAME_SIZE(MidiEvent);
SAME_FIELD(MidiEvent, header);
SAME_FIELD(MidiEvent, port_index);
// An array field: its length is compared first, then the type of its bytes.
SAME_FIELD(MidiEvent, data);
SAME_SIZE(InputEvents);
SAME_FIELD(InputEvents, ctx);
// A function pointer field runs through the pointer branch, the function branch and
// twin_signatures. Its parameter points back to the very struct being checked, and the lookup in
// the table keeps that from going round in circles.
SAME_FIELD(InputEvents, size);
SAME_FIELD(InputEvents, get);
SAME_SIZE(OutputEvents);
SAME_FIELD(OutputEvents, ctx);
SAME_FIELD(OutputEvents, try_push);

// gui.h
SAME_SIZE(Window);
SAME_FIELD(Window, api);
// The four handles are members of a union in the official struct, so they share one offset. These
// lines therefore also prove that ours overlap.
SAME_FIELD(Window, cocoa);
SAME_FIELD(Window, x11);
SAME_FIELD(Window, win32);
SAME_FIELD(Window, ptr);
SAME_SIZE(GuiResizeHints);
SAME_FIELD(GuiResizeHints, can_resize_horizontally);
SAME_FIELD(GuiResizeHints, can_resize_vertically);
SAME_FIELD(GuiResizeHints, preserve_aspect_ratio);
// Three bools take the bytes 0 to 2, and the 32-bit width follows at 4, after one byte of padding.
SAME_FIELD(GuiResizeHints, aspect_ratio_width);
SAME_FIELD(GuiResizeHints, aspect_ratio_height);
SAME_SIZE(PluginGui);
// A caller finds a function by its place in the table, so the offset matters as much as the
// signature.
SAME_FIELD(PluginGui, is_api_supported);
SAME_FIELD(PluginGui, get_preferred_api);
SAME_FIELD(PluginGui, create);
SAME_FIELD(PluginGui, destroy);
SAME_FIELD(PluginGui, set_scale);
SAME_FIELD(PluginGui, get_size);
SAME_FIELD(PluginGui, can_resize);
SAME_FIELD(PluginGui, get_resize_hints);
SAME_FIELD(PluginGui, adjust_size);
SAME_FIELD(PluginGui, set_size);
SAME_FIELD(PluginGui, set_parent);
SAME_FIELD(PluginGui, set_transient);
SAME_FIELD(PluginGui, suggest_title);
// show and hide have the same signature; only the offset check would notice if they changed
// places.
SAME_FIELD(PluginGui, show);
SAME_FIELD(PluginGui, hide);
SAME_SIZE(HostGui);
SAME_FIELD(HostGui, resize_hints_changed);
SAME_FIELD(HostGui, request_resize);
SAME_FIELD(HostGui, request_show);
SAME_FIELD(HostGui, request_hide);
SAME_FIELD(HostGui, closed);
SAME_SIZE(PluginTimerSupport);
SAME_FIELD(PluginTimerSupport, on_timer);
SAME_SIZE(HostTimerSupport);
SAME_FIELD(HostTimerSupport, register_timer);
SAME_FIELD(HostTimerSupport, unregister_timer);
SAME_SIZE(PluginPosixFdSupport);
SAME_FIELD(PluginPosixFdSupport, on_fd);
SAME_SIZE(HostPosixFdSupport);
SAME_FIELD(HostPosixFdSupport, register_fd);
SAME_FIELD(HostPosixFdSupport, modify_fd);
SAME_FIELD(HostPosixFdSupport, unregister_fd);

// params.h
SAME_SIZE(ParamInfo);
SAME_FIELD(ParamInfo, id);
SAME_FIELD(ParamInfo, flags);
SAME_FIELD(ParamInfo, cookie);
SAME_FIELD(ParamInfo, name);
SAME_FIELD(ParamInfo, module);
// The texts above are stored inside the struct, so their lengths place the numbers. With 8-byte
// pointers name is at 16, module at 16 + 256 = 272 and min_value at 272 + 1024 = 1296.
SAME_FIELD(ParamInfo, min_value);
SAME_FIELD(ParamInfo, max_value);
SAME_FIELD(ParamInfo, default_value);
SAME_SIZE(PluginParams);
SAME_FIELD(PluginParams, count);
SAME_FIELD(PluginParams, get_info);
SAME_FIELD(PluginParams, get_value);
SAME_FIELD(PluginParams, value_to_text);
SAME_FIELD(PluginParams, text_to_value);
SAME_FIELD(PluginParams, flush);
SAME_SIZE(HostParams);
SAME_FIELD(HostParams, rescan);
SAME_FIELD(HostParams, clear);
SAME_FIELD(HostParams, request_flush);

// plugin.h
SAME_SIZE(PluginDescriptor);
SAME_FIELD(PluginDescriptor, clap_version);
SAME_FIELD(PluginDescriptor, id);
SAME_FIELD(PluginDescriptor, name);
SAME_FIELD(PluginDescriptor, vendor);
SAME_FIELD(PluginDescriptor, url);
SAME_FIELD(PluginDescriptor, manual_url);
SAME_FIELD(PluginDescriptor, support_url);
SAME_FIELD(PluginDescriptor, version);
SAME_FIELD(PluginDescriptor, description);
// A const char* const* takes three calls of twin_types: the outer pointer, the const pointer
// inside it, then the const char.
SAME_FIELD(PluginDescriptor, features);
SAME_SIZE(Plugin);
SAME_FIELD(Plugin, desc);
SAME_FIELD(Plugin, plugin_data);
SAME_FIELD(Plugin, init);
SAME_FIELD(Plugin, destroy);
SAME_FIELD(Plugin, activate);
SAME_FIELD(Plugin, deactivate);
SAME_FIELD(Plugin, start_processing);
SAME_FIELD(Plugin, stop_processing);
SAME_FIELD(Plugin, reset);
SAME_FIELD(Plugin, process);
// The result is a const void*, so a version of ours that returned a plain void* would fail at the
// pointee.
SAME_FIELD(Plugin, get_extension);
SAME_FIELD(Plugin, on_main_thread);
SAME_SIZE(Host);
SAME_FIELD(Host, clap_version);
SAME_FIELD(Host, host_data);
SAME_FIELD(Host, name);
SAME_FIELD(Host, vendor);
SAME_FIELD(Host, url);
SAME_FIELD(Host, version);
SAME_FIELD(Host, get_extension);
SAME_FIELD(Host, request_restart);
SAME_FIELD(Host, request_process);
SAME_FIELD(Host, request_callback);
SAME_SIZE(PluginFactory);
SAME_FIELD(PluginFactory, get_plugin_count);
SAME_FIELD(PluginFactory, get_plugin_descriptor);
// This signature reaches three entries of the table: the factory and the host among its parameters
// and the plugin in its result.
SAME_FIELD(PluginFactory, create_plugin);
SAME_SIZE(PluginEntry);
SAME_FIELD(PluginEntry, clap_version);
SAME_FIELD(PluginEntry, init);
// No parameters at all: the fold is true and void against void decides.
SAME_FIELD(PluginEntry, deinit);
SAME_FIELD(PluginEntry, get_factory);

// ports.h
SAME_SIZE(AudioPortInfo);
SAME_FIELD(AudioPortInfo, id);
SAME_FIELD(AudioPortInfo, name);
SAME_FIELD(AudioPortInfo, flags);
SAME_FIELD(AudioPortInfo, channel_count);
SAME_FIELD(AudioPortInfo, port_type);
// With 8-byte pointers port_type is at 272 and this 32-bit id at 280, which leaves four bytes of
// padding at the end. The size check above compares the resulting 288 bytes.
SAME_FIELD(AudioPortInfo, in_place_pair);
SAME_SIZE(PluginAudioPorts);
SAME_FIELD(PluginAudioPorts, count);
SAME_FIELD(PluginAudioPorts, get);
SAME_SIZE(AudioPortsConfig);
SAME_FIELD(AudioPortsConfig, id);
SAME_FIELD(AudioPortsConfig, name);
SAME_FIELD(AudioPortsConfig, input_port_count);
SAME_FIELD(AudioPortsConfig, output_port_count);
SAME_FIELD(AudioPortsConfig, has_main_input);
SAME_FIELD(AudioPortsConfig, main_input_channel_count);
SAME_FIELD(AudioPortsConfig, main_input_port_type);
SAME_FIELD(AudioPortsConfig, has_main_output);
SAME_FIELD(AudioPortsConfig, main_output_channel_count);
SAME_FIELD(AudioPortsConfig, main_output_port_type);
SAME_SIZE(PluginAudioPortsConfig);
SAME_FIELD(PluginAudioPortsConfig, count);
SAME_FIELD(PluginAudioPortsConfig, get);
SAME_FIELD(PluginAudioPortsConfig, select);
SAME_SIZE(NotePortInfo);
SAME_FIELD(NotePortInfo, id);
SAME_FIELD(NotePortInfo, supported_dialects);
SAME_FIELD(NotePortInfo, preferred_dialect);
SAME_FIELD(NotePortInfo, name);
SAME_SIZE(PluginNotePorts);
SAME_FIELD(PluginNotePorts, count);
SAME_FIELD(PluginNotePorts, get);

// process.h
SAME_SIZE(AudioBuffer);
// data32 and data64 have the same shape and part only at the innermost type, float against double,
// so both pointer layers have to be walked.
SAME_FIELD(AudioBuffer, data32);
SAME_FIELD(AudioBuffer, data64);
SAME_FIELD(AudioBuffer, channel_count);
SAME_FIELD(AudioBuffer, latency);
SAME_FIELD(AudioBuffer, constant_mask);
SAME_SIZE(Process);
SAME_FIELD(Process, steady_time);
SAME_FIELD(Process, frames_count);
SAME_FIELD(Process, transport);
// The inputs point to const buffers and the outputs to writable ones. The const check at the
// pointee keeps that difference.
SAME_FIELD(Process, audio_inputs);
SAME_FIELD(Process, audio_outputs);
SAME_FIELD(Process, audio_inputs_count);
SAME_FIELD(Process, audio_outputs_count);
SAME_FIELD(Process, in_events);
SAME_FIELD(Process, out_events);

// small_extensions.h
SAME_SIZE(PluginLatency);
// A table of a single function is one pointer in size, so a second entry on either side would fail
// SAME_SIZE.
SAME_FIELD(PluginLatency, get);
SAME_SIZE(HostLatency);
SAME_FIELD(HostLatency, changed);
SAME_SIZE(PluginTail);
SAME_FIELD(PluginTail, get);
SAME_SIZE(PluginRender);
SAME_FIELD(PluginRender, has_hard_realtime_requirement);
SAME_FIELD(PluginRender, set);
// The remote controls page of 1.2 is 1.1.6's draft page with is_for_preset after the last field.
SAME_FIELD(RemoteControlsPage, section_name);
// There is no SAME_SIZE for this struct, since ours has one field more. The two assertions after
// the fields take its place.
SAME_FIELD(RemoteControlsPage, page_id);
SAME_FIELD(RemoteControlsPage, page_name);
SAME_FIELD(RemoteControlsPage, param_ids);
// The older page has 256 + 4 + 256 + 8 * 4 = 548 bytes and no padding at its end, so the new bool
// must be at offset 548.
static_assert(offsetof(clap::RemoteControlsPage, is_for_preset) == sizeof(clap_remote_controls_page_t) &&
                  std::is_same_v<decltype(clap::RemoteControlsPage::is_for_preset), bool>,
              "1.2's is_for_preset is a bool right after the page's parameter ids");
// The bool ends at 549, and rounding up to the alignment of 4 gives 552.
static_assert(sizeof(clap::RemoteControlsPage) == 552 && alignof(clap::RemoteControlsPage) == 4,
              "1.2's remote controls page is 552 bytes, aligned to 4");
SAME_SIZE(PluginRemoteControls);
SAME_FIELD(PluginRemoteControls, count);
SAME_FIELD(PluginRemoteControls, get);
SAME_SIZE(HostThreadCheck);
SAME_FIELD(HostThreadCheck, is_main_thread);
SAME_FIELD(HostThreadCheck, is_audio_thread);
SAME_SIZE(HostVoiceInfo);
SAME_FIELD(HostVoiceInfo, changed);
SAME_SIZE(HostLog);
SAME_FIELD(HostLog, log);

// state.h
SAME_SIZE(InputStream);
SAME_FIELD(InputStream, ctx);
SAME_FIELD(InputStream, read);
SAME_SIZE(OutputStream);
SAME_FIELD(OutputStream, ctx);
SAME_FIELD(OutputStream, write);
SAME_SIZE(PluginState);
// save and load each receive a stream, so their signatures depend on the entries of the two stream
// structs.
SAME_FIELD(PluginState, save);
SAME_FIELD(PluginState, load);
SAME_SIZE(HostState);
SAME_FIELD(HostState, mark_dirty);

} // namespace

// Ids, flags and constants.
SAME_VALUE(name_size, CLAP_NAME_SIZE);
// The array lengths were compared as part of the field types; these lines tie the named constants
// to the same numbers.
SAME_VALUE(path_size, CLAP_PATH_SIZE);
// The id is unsigned with all 32 bits set and widens to 4294967295. A signed -1 on our side would
// stay -1 and fail.
SAME_VALUE(invalid_id, CLAP_INVALID_ID);
// The factor is 1 << 31 = 2147483648, one more than a signed 32-bit integer can hold, and the
// widening keeps it whole.
SAME_VALUE(beattime_factor, CLAP_BEATTIME_FACTOR);
SAME_VALUE(sectime_factor, CLAP_SECTIME_FACTOR);
SAME_VALUE(core_event_space, CLAP_CORE_EVENT_SPACE_ID);
SAME_VALUE(infinite_tail, INT32_MAX); // the tail extension's "infinite"
SAME_VALUE(remote_controls_count, CLAP_REMOTE_CONTROLS_COUNT);
// Only the major number can come from the official headers, whose minor version is 1; the other
// two are written out.
SAME_VALUE(version_1_2_2.major, CLAP_VERSION_MAJOR);
static_assert(clap::version_1_2_2.minor == 2 && clap::version_1_2_2.revision == 2, "version_1_2_2 is 1.2.2");

// These ids are what the type field of an event's header carries. With a wrong one, an event would
// still compile and be taken for another kind.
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

// The transport's bits tell the reader which of its fields are filled in, so a shifted bit would
// make an unset tempo or position look valid.
SAME_VALUE(transport_has_tempo, CLAP_TRANSPORT_HAS_TEMPO);
SAME_VALUE(transport_has_beats_timeline, CLAP_TRANSPORT_HAS_BEATS_TIMELINE);
SAME_VALUE(transport_has_seconds_timeline, CLAP_TRANSPORT_HAS_SECONDS_TIMELINE);
SAME_VALUE(transport_has_time_signature, CLAP_TRANSPORT_HAS_TIME_SIGNATURE);
SAME_VALUE(transport_is_playing, CLAP_TRANSPORT_IS_PLAYING);
SAME_VALUE(transport_is_recording, CLAP_TRANSPORT_IS_RECORDING);
SAME_VALUE(transport_is_loop_active, CLAP_TRANSPORT_IS_LOOP_ACTIVE);
SAME_VALUE(transport_is_within_pre_roll, CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL);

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
// The next free bit after param_requires_process, which is 1 << 15.
SAME_VALUE(param_is_enum, 1 << 16); // new in 1.2
// The rescan flags are a set of their own, passed to HostParams::rescan, and start again at bit 0
// like the parameter flags above.
SAME_VALUE(param_rescan_values, CLAP_PARAM_RESCAN_VALUES);
SAME_VALUE(param_rescan_text, CLAP_PARAM_RESCAN_TEXT);
SAME_VALUE(param_rescan_info, CLAP_PARAM_RESCAN_INFO);
SAME_VALUE(param_rescan_all, CLAP_PARAM_RESCAN_ALL);

// The values that Plugin::process returns to the host.
SAME_VALUE(process_error, CLAP_PROCESS_ERROR);
SAME_VALUE(process_continue, CLAP_PROCESS_CONTINUE);
SAME_VALUE(process_continue_if_not_quiet, CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
SAME_VALUE(process_tail, CLAP_PROCESS_TAIL);
SAME_VALUE(process_sleep, CLAP_PROCESS_SLEEP);

SAME_VALUE(audio_port_is_main, CLAP_AUDIO_PORT_IS_MAIN);
SAME_VALUE(audio_port_supports_64bits, CLAP_AUDIO_PORT_SUPPORTS_64BITS);
SAME_VALUE(audio_port_prefers_64bits, CLAP_AUDIO_PORT_PREFERS_64BITS);
SAME_VALUE(audio_port_requires_common_sample_size, CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE);
// The dialects are single bits: supported_dialects combines several of them, preferred_dialect
// names one.
SAME_VALUE(note_dialect_clap, CLAP_NOTE_DIALECT_CLAP);
SAME_VALUE(note_dialect_midi, CLAP_NOTE_DIALECT_MIDI);
SAME_VALUE(note_dialect_midi_mpe, CLAP_NOTE_DIALECT_MIDI_MPE);
SAME_VALUE(note_dialect_midi2, CLAP_NOTE_DIALECT_MIDI2);
SAME_VALUE(fd_read, CLAP_POSIX_FD_READ);
SAME_VALUE(fd_write, CLAP_POSIX_FD_WRITE);
SAME_VALUE(fd_error, CLAP_POSIX_FD_ERROR);
SAME_VALUE(render_realtime, CLAP_RENDER_REALTIME);
SAME_VALUE(render_offline, CLAP_RENDER_OFFLINE);
SAME_VALUE(log_debug, CLAP_LOG_DEBUG);
SAME_VALUE(log_info, CLAP_LOG_INFO);
SAME_VALUE(log_warning, CLAP_LOG_WARNING);
SAME_VALUE(log_error, CLAP_LOG_ERROR);
SAME_VALUE(log_fatal, CLAP_LOG_FATAL);
SAME_VALUE(log_host_misbehaving, CLAP_LOG_HOST_MISBEHAVING);
SAME_VALUE(log_plugin_misbehaving, CLAP_LOG_PLUGIN_MISBEHAVING);

// Extensions and factories are looked up by these texts at run time. One wrong letter would
// compile and only leave the extension unfound, so the characters themselves are compared.
SAME_TEXT(plugin_factory_id, CLAP_PLUGIN_FACTORY_ID);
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
SAME_TEXT(ext_remote_controls, "clap.remote-controls/2"); // 1.2's id; 1.1.6 has only a draft's
SAME_TEXT(ext_thread_check, CLAP_EXT_THREAD_CHECK);
// 1.1.6 declares this one const but not constexpr, so only its length can be compared here.
static_assert(sizeof(clap::ext_voice_info) == sizeof(CLAP_EXT_VOICE_INFO), "ext_voice_info differs in length");
// Completes the length check: the literal has 15 characters, 16 bytes with its terminator.
SAME_TEXT(ext_voice_info, "clap.voice-info");
SAME_TEXT(ext_log, CLAP_EXT_LOG);
SAME_TEXT(window_api_win32, CLAP_WINDOW_API_WIN32);
SAME_TEXT(window_api_cocoa, CLAP_WINDOW_API_COCOA);
SAME_TEXT(window_api_x11, CLAP_WINDOW_API_X11);
SAME_TEXT(window_api_wayland, CLAP_WINDOW_API_WAYLAND);
// AudioPortInfo carries the port type as a pointer to text, so the struct checks above say nothing
// about its characters.
SAME_TEXT(port_mono, CLAP_PORT_MONO);
SAME_TEXT(port_stereo, CLAP_PORT_STEREO);
