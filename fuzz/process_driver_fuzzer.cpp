// The whole plug-in under libFuzzer, through its CLAP interface as a host drives it: the input
// decodes into a sequence of host calls (port configuration, activation at any rate, start and
// stop, reset, blocks with events and transports, flushes, state saves and loads, text queries,
// editor edits and LEARN presses). Calls follow the host contract's order (process only while
// processing, activate only while inactive), while their contents are anything at all.
//
// Invariants: nothing crashes (ASan, UBSan); while a host keeps to the contract, every output
// sample is finite and never subnormal, and every parameter reads back inside its host range.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "abi/gui.h"
#include "abi/ports.h"
#include "fuzz_check.h"
#include "in_process_instance.h"
#include "pinned_host_ids.h"

namespace {

using stavel::test::InProcessInstance;

using stavel::test::host_ids;
// process() tests this before it counts a block, so the total can overshoot by almost one block:
// with 65535 frames used, a block of 16384 still runs.
constexpr uint64_t frame_budget = 1u << 16; // per input (beyond the latency), to keep executions fast

// Events of one block, sorted by time as hosts must send them.
class EventList {
public:
    // Event has to be trivially copyable, since only its raw bytes are kept; that lets structs of
    // different sizes share one list.
    template <typename Event>
    void add(const Event& e) {
        std::vector<uint8_t> bytes(sizeof(Event));
        std::memcpy(bytes.data(), &e, sizeof(Event));
        events_.push_back(std::move(bytes));
    }
    // The vector must hold at least the 16 bytes of a header, because finish() reads the time from
    // it.
    void add_bytes(std::vector<uint8_t> bytes) { events_.push_back(std::move(bytes)); }

    // The returned list points back at this object through ctx, so the EventList must stay alive
    // and in place while the plug-in reads it, and events added later need another finish().
    const clap::InputEvents* finish() {
        // A stable sort keeps events with the same time in the order they were added.
        std::stable_sort(events_.begin(), events_.end(), [](const auto& a, const auto& b) {
            return reinterpret_cast<const clap::EventHeader*>(a.data())->time <
                   reinterpret_cast<const clap::EventHeader*>(b.data())->time;
        });
        // Headers need 8-byte alignment: copy each event into 64-bit words.
        words_.clear();
        offsets_.clear();
        for (const auto& e : events_) {
            // Offsets count 64-bit words, not bytes, and stay valid when the resize below moves
            // the storage, which stored pointers would not.
            offsets_.push_back(words_.size());
            // The size is rounded up to whole words, so the next event starts aligned: a 20-byte
            // event takes (20 + 7) / 8 = 3 words, the last 4 bytes zero.
            words_.resize(words_.size() + (e.size() + 7) / 8, 0);
            std::memcpy(words_.data() + offsets_.back(), e.data(), e.size());
        }
        // The lambdas capture nothing, so they convert to plain C function pointers; they find the
        // object again through ctx.
        list_ = {this,
                 [](const clap::InputEvents* l) { return uint32_t(static_cast<EventList*>(l->ctx)->offsets_.size()); },
                 [](const clap::InputEvents* l, uint32_t i) -> const clap::EventHeader* {
                     auto* self = static_cast<EventList*>(l->ctx);
                     // An index past the end yields null instead of a read outside offsets_.
                     if (i >= self->offsets_.size()) return nullptr;
                     return reinterpret_cast<const clap::EventHeader*>(self->words_.data() + self->offsets_[i]);
                 }};
        return &list_;
    }

private:
    std::vector<std::vector<uint8_t>> events_;
    std::vector<uint64_t> words_;
    std::vector<std::size_t> offsets_;
    clap::InputEvents list_{};
};

// ConsumeFloatingPoint gives only finite values, so NaN and the infinities can come only from the
// table. 1e300 is finite here but too large for a float, and 1e-310 is subnormal. The index range
// 0 to 10 must follow the table's 11 entries.
double fuzzed_double(FuzzedDataProvider& in) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    static const double specials[] = {0.0,   1.0,    -1.0,   0.5,  std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                                      1e300, -1e300, 1e-310, 120.0};
    return in.ConsumeBool() ? in.ConsumeFloatingPoint<double>() : specials[in.ConsumeIntegralInRange<size_t>(0, 10)];
}

// The size argument is written as given, so callers pass the real length of the event's bytes.
clap::EventHeader header(FuzzedDataProvider& in, uint32_t size, uint16_t type, uint32_t frames) {
    clap::EventHeader h{size, 0, clap::core_event_space, type, 0};
    // Half the times fall inside the block and the rest are any 32-bit value, often past its end.
    // An empty block gives the range 0 to 0, as frames - 1 would wrap to 4294967295. Such events
    // also go into blocks that count as keeping the contract, so the output checks cover them.
    h.time = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, frames ? frames - 1 : 0)
                              : in.ConsumeIntegral<uint32_t>();
    // About one event in sixteen gets a random event space, where the type number need not have
    // its core meaning.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) h.space_id = in.ConsumeIntegral<uint16_t>();
    h.flags = in.ConsumeIntegral<uint8_t>();
    return h;
}

// Serves both as an event in the list and as the block's own transport in process(). Positions,
// tempo and time signature are drawn independently, so a zero denominator or a loop that ends
// before it starts can occur.
clap::TransportEvent transport(FuzzedDataProvider& in, uint32_t frames) {
    clap::TransportEvent t{};
    t.header = header(in, sizeof(t), clap::event_transport, frames);
    // Eight random bits reach all eight transport flags, bits 0 to 7.
    t.flags = in.ConsumeIntegral<uint8_t>();
    t.song_pos_beats = in.ConsumeIntegral<int64_t>();
    t.song_pos_seconds = in.ConsumeIntegral<int64_t>();
    t.tempo = fuzzed_double(in);
    t.tempo_inc = fuzzed_double(in);
    t.loop_start_beats = in.ConsumeIntegral<int64_t>();
    t.loop_end_beats = in.ConsumeIntegral<int64_t>();
    t.bar_start = in.ConsumeIntegral<int64_t>();
    t.bar_number = in.ConsumeIntegral<int32_t>();
    t.tsig_num = in.ConsumeIntegral<uint16_t>();
    t.tsig_denom = in.ConsumeIntegral<uint16_t>();
    return t;
}

// Two of the eight choices make notes and two make parameter values, so these come up twice as
// often as each other kind.
void add_event(FuzzedDataProvider& in, EventList& list, uint32_t frames) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
    case 1: {
        clap::NoteEvent e{};
        const uint16_t type = uint16_t(in.ConsumeIntegralInRange<int>(clap::event_note_on, clap::event_note_end));
        e.header = header(in, sizeof(e), type, frames);
        e.note_id = in.ConsumeIntegralInRange<int32_t>(-1, 4);
        e.port_index = in.ConsumeIntegralInRange<int16_t>(-1, 1);
        // Channel 16 is one past the last MIDI channel. The key range likewise goes past both the
        // wildcard -1 and the top MIDI key 127.
        e.channel = in.ConsumeIntegralInRange<int16_t>(-1, 16);
        e.key = in.ConsumeIntegralInRange<int16_t>(-2, 130);
        e.velocity = fuzzed_double(in);
        list.add(e);
        break;
    }
    case 2: {
        clap::MidiEvent e{};
        e.header = header(in, sizeof(e), clap::event_midi, frames);
        e.port_index = in.ConsumeIntegralInRange<uint16_t>(0, 1);
        for (auto& b : e.data) b = in.ConsumeIntegral<uint8_t>();
        list.add(e);
        break;
    }
    case 3:
    case 4: {
        clap::ParamValueEvent e{};
        e.header = header(in, sizeof(e), clap::event_param_value, frames);
        // A random 32-bit id would almost never hit a real parameter, so half the draws take one
        // from host_ids.
        e.param_id =
            in.ConsumeBool() ? host_ids[in.ConsumeIntegralInRange<size_t>(0, 9)] : in.ConsumeIntegral<uint32_t>();
        // The non-null cookie is a made-up address, so code that follows it without checking would
        // most likely fault.
        e.cookie = in.ConsumeBool() ? nullptr : reinterpret_cast<void*>(uintptr_t(0x1000));
        e.note_id = in.ConsumeIntegralInRange<int32_t>(-1, 1);
        e.port_index = e.channel = e.key = -1;
        e.value = fuzzed_double(in);
        list.add(e);
        break;
    }
    case 5: {
        clap::ParamModEvent e{};
        e.header = header(in, sizeof(e), clap::event_param_mod, frames);
        e.param_id = host_ids[in.ConsumeIntegralInRange<size_t>(0, 9)];
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.amount = fuzzed_double(in);
        list.add(e);
        break;
    }
    case 6: list.add(transport(in, frames)); break;
    default: {
        // Any type, any size at least a header: unknown types and short known ones.
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(16, 120));
        bytes.resize(std::max<std::size_t>(bytes.size(), 16));
        // The size is taken after the resize, so the header never claims more bytes than exist. A
        // 16-byte event can still carry type 5, whose full struct has 56.
        clap::EventHeader h = header(in, uint32_t(bytes.size()), in.ConsumeIntegralInRange<uint16_t>(0, 40), frames);
        std::memcpy(bytes.data(), &h, sizeof(h));
        list.add_bytes(std::move(bytes));
        break;
    }
    }
}

// Only the default kind draws input for each sample; the others compute from the index and leave
// the bytes for further operations.
float fuzzed_sample(FuzzedDataProvider& in, int kind, uint32_t i) {
    switch (kind) {
    case 0: return 0.0f;
    // A full-scale square wave: samples 0 to 63 are -1, 64 to 127 are +1.
    case 1: return (i / 64) % 2 ? 1.0f : -1.0f;
    // The product wraps modulo 2^32 and is read as signed, which spreads values over -1 to 1:
    // index 1 gives about -0.764.
    case 2: return float(int32_t(i * 2654435761u)) / 2147483648.0f; // noise
    // The largest value, 4e-41, lies below the smallest normal float, about 1.2e-38; every fifth
    // sample is zero.
    case 3: return 1e-41f * float(i % 5);                           // subnormal
    case 4:
        // Multiples of 7 are tested first, so index 11 is infinity but index 77 is NaN.
        return i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN()
                          : (i % 11 == 0 ? std::numeric_limits<float>::infinity() : 0.25f);
    default: return in.ConsumeFloatingPoint<float>();
    }
}

// Plays the host for one plug-in instance. active_ and processing_ mirror the plug-in's lifecycle,
// and each operation tests them first, so a call that is not allowed in the current state is
// skipped.
class Driver {
public:
    explicit Driver(FuzzedDataProvider& in) : in_(in) {}

    void run() {
        // The loop ends at 200 operations or when the input is used up, since an exhausted
        // provider would go on returning fixed values.
        for (int op = 0; op < 200 && in_.remaining_bytes() > 0; ++op) {
            switch (in_.ConsumeIntegralInRange<int>(0, 12)) {
            case 0: select_config(); break;
            case 1: activate(); break;
            case 2: deactivate(); break;
            case 3:
                // The plug-in may refuse to start; processing_ then stays false and process() does
                // nothing.
                if (active_ && !processing_) processing_ = inst_.plugin()->start_processing(inst_.plugin());
                break;
            case 4:
                if (processing_) inst_.plugin()->stop_processing(inst_.plugin());
                processing_ = false;
                break;
            case 5:
                if (active_) inst_.plugin()->reset(inst_.plugin());
                break;
            case 6:
            case 7: process(); break;
            case 8: flush(); break;
            case 9: state(); break;
            case 10: texts(); break;
            case 11: gui(); break;
            default: editor(); break;
            }
            // Checking after every operation ties a bad parameter value to the operation that
            // exposed it.
            check_params();
        }
        // Brings the instance back to inactive before its destructor runs, whatever state the loop
        // ended in.
        deactivate();
    }

private:
    void select_config() {
        const auto* configs = inst_.extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
        // Drawn before the active test, so the operation uses the same input whether or not it
        // goes ahead.
        const clap::Id id = in_.ConsumeIntegralInRange<clap::Id>(0, 3);
        if (active_) return;
        // A refused id leaves channels_ as it was. Of the accepted ones, 0 means two channels and
        // any other means one.
        if (configs->select(inst_.plugin(), id)) channels_ = id == 0 ? 2 : 1;
    }

    void activate() {
        if (active_) return;
        // Ordinary rates stand beside zero, negative, non-finite and huge ones; 7999 and 384001
        // are one step outside 8000 and 384000.
        static const double rates[] = {44100.0,
                                       48000.0,
                                       8000.0,
                                       96000.0,
                                       192000.0,
                                       384000.0,
                                       22050.0,
                                       7999.0,
                                       384001.0,
                                       0.0,
                                       -48000.0,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       1e12};
        const double rate =
            in_.ConsumeBool() ? rates[in_.ConsumeIntegralInRange<size_t>(0, 13)] : in_.ConsumeFloatingPoint<double>();
        const uint32_t min_frames = in_.ConsumeIntegralInRange<uint32_t>(1, 64);
        // Keeps the maximum at or above the minimum: with a minimum of 40, a draw of 10 becomes
        // 40.
        max_frames_ = std::max(min_frames, in_.ConsumeIntegralInRange<uint32_t>(1, 16384));
        // Refusing a rate is allowed, so the result is stored and not checked; only a successful
        // activation opens the way to processing.
        active_ = inst_.plugin()->activate(inst_.plugin(), rate, min_frames, max_frames_);
        if (active_) active_channels_ = channels_;
    }

    // Stops processing before deactivating, as the CLAP lifecycle demands, and does nothing on an
    // instance that is already inactive.
    void deactivate() {
        if (processing_) inst_.plugin()->stop_processing(inst_.plugin());
        processing_ = false;
        if (active_) inst_.plugin()->deactivate(inst_.plugin());
        active_ = false;
    }

    void process() {
        if (!processing_ || used_frames_ >= frame_budget) return;
        const uint32_t frames = in_.ConsumeIntegralInRange<uint32_t>(0, max_frames_);
        used_frames_ += frames;
        // Hosts must give the activated layout; now and then one does not, which may change
        // the audio but must not crash.
        const bool contract = in_.ConsumeIntegralInRange<int>(0, 15) != 0;
        // The layout is the one fixed at activation. A block outside the contract may have 0 to 3
        // channels, which can still match it by chance.
        const uint32_t channels = contract ? active_channels_ : in_.ConsumeIntegralInRange<uint32_t>(0, 3);
        const bool in_place = in_.ConsumeBool();
        const int kind = in_.ConsumeIntegralInRange<int>(0, 5);
        inputs_.assign(channels, std::vector<float>(frames));
        outputs_.assign(channels, std::vector<float>(frames, 1e30f));
        // Adding c shifts each channel by one sample, so computed signals differ between channels.
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < frames; ++i) inputs_[c][i] = fuzzed_sample(in_, kind, i + c);
        std::vector<float*> in_ptrs(channels), out_ptrs(channels);
        for (uint32_t c = 0; c < channels; ++c) {
            in_ptrs[c] = inputs_[c].data();
            // In place, input and output share one buffer, and the checks further down read the
            // result there.
            out_ptrs[c] = in_place ? inputs_[c].data() : outputs_[c].data();
        }
        clap::AudioBuffer in_buffer{in_ptrs.data(), nullptr, channels, 0, 0};
        // Half the time the mask starts with every bit set. If the plug-in leaves it untouched,
        // the constant check below fails for any channel whose output varies.
        clap::AudioBuffer out_buffer{out_ptrs.data(), nullptr, channels, 0, in_.ConsumeBool() ? ~uint64_t(0) : 0};

        EventList events;
        const int count = in_.ConsumeIntegralInRange<int>(0, 24);
        for (int i = 0; i < count; ++i) add_event(in_, events, frames);
        clap::TransportEvent block_transport{};
        const bool with_transport = in_.ConsumeBool();
        if (with_transport) block_transport = transport(in_, frames);

        clap::Process p{};
        p.steady_time = in_.ConsumeIntegral<int64_t>();
        p.frames_count = frames;
        p.transport = with_transport ? &block_transport : nullptr;
        p.audio_inputs = &in_buffer;
        p.audio_outputs = &out_buffer;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        // finish() comes after the last add_event(), and events lives until the function returns,
        // so its pointers hold during the call.
        p.in_events = events.finish();
        // p refers to these buffers by address, so changing them now still reaches the plug-in.
        if (!contract) {
            // Missing ports, missing buffers, a missing channel.
            switch (in_.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: p.audio_inputs_count = 0; break;
            case 1: p.audio_outputs_count = 0; break;
            case 2: in_buffer.data32 = nullptr; break;
            case 3: out_buffer.data32 = nullptr; break;
            case 4:
                if (channels) out_ptrs[channels - 1] = nullptr;
                break;
            default: p.in_events = nullptr; break;
            }
        }
        stavel::test::CountingOutputEvents out;
        p.out_events = &out.events;
        const int32_t status = inst_.plugin()->process(inst_.plugin(), &p);
        // Outside the contract only a crash counts. Returning here also keeps the loop from
        // reading through an output pointer set to null above.
        if (!contract) return;
        FUZZ_CHECK(status == clap::process_continue);
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                const int k = std::fpclassify(out_ptrs[c][i]);
                // Rejects NaN, infinity and subnormal values in one test.
                FUZZ_CHECK(k == FP_ZERO || k == FP_NORMAL);
                // A channel marked constant holds one value.
                if ((out_buffer.constant_mask >> c) & 1u) FUZZ_CHECK(out_ptrs[c][i] == out_ptrs[c][0]);
            }
        }
    }

    void flush() {
        if (processing_) return; // a host flushes only outside processing
        EventList events;
        const int count = in_.ConsumeIntegralInRange<int>(0, 16);
        // With a block length of 1, a time drawn inside the block can only be 0.
        for (int i = 0; i < count; ++i) add_event(in_, events, 1);
        stavel::test::CountingOutputEvents out;
        inst_.params()->flush(inst_.plugin(), events.finish(), &out.events);
    }

    void state() {
        switch (in_.ConsumeIntegralInRange<int>(0, 2)) {
        // Saving has to succeed in any state. The bytes stay in saved_, so a later load can bring
        // back old values after edits, events or a new activation.
        case 0: FUZZ_CHECK(inst_.save(saved_)); break;
        case 1: {
            // A saved state, possibly damaged at one byte.
            std::vector<uint8_t> bytes = saved_;
            if (!bytes.empty() && in_.ConsumeBool())
                bytes[in_.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] = in_.ConsumeIntegral<uint8_t>();
            // Before the first save this is an empty stream. The result is ignored, as damaged
            // bytes may load or fail; check_params() then inspects the values either way.
            inst_.load(bytes);
            break;
        }
        default: {
            const std::string doc = in_.ConsumeRandomLengthString(4096);
            std::vector<uint8_t> bytes(8);
            // Writes the text's length as 8 bytes, lowest first, so the prefix matches what
            // follows: 300 becomes 44, 1 and six zeros.
            for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(uint64_t(doc.size()) >> (8 * i));
            bytes.insert(bytes.end(), doc.begin(), doc.end());
            inst_.load(bytes);
            break;
        }
        }
    }

    void texts() {
        const clap::PluginParams* params = inst_.params();
        const clap::Id id =
            in_.ConsumeBool() ? host_ids[in_.ConsumeIntegralInRange<size_t>(0, 9)] : in_.ConsumeIntegral<uint32_t>();
        char text[64];
        // The capacity runs from 0, with no room even for a terminator, to the full 64 bytes, so
        // ASan catches a write past the array.
        const uint32_t capacity = in_.ConsumeIntegralInRange<uint32_t>(0, sizeof(text));
        params->value_to_text(inst_.plugin(), id, fuzzed_double(in_), text, capacity);
        const std::string typed = in_.ConsumeRandomLengthString(64);
        double value = 0.0;
        // The value counts only if the text was accepted; random text may well be refused.
        if (params->text_to_value(inst_.plugin(), id, typed.c_str(), &value)) FUZZ_CHECK(std::isfinite(value));
    }

    // Return values are ignored, because the plug-in may refuse any scale or size.
    void gui() {
        const auto* g = inst_.extension<clap::PluginGui>(clap::ext_gui);
        if (!g) return;
        uint32_t w = 0, h = 0;
        switch (in_.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: g->set_scale(inst_.plugin(), fuzzed_double(in_)); break;
        case 1: g->set_size(inst_.plugin(), in_.ConsumeIntegral<uint32_t>(), in_.ConsumeIntegral<uint32_t>()); break;
        default: g->get_size(inst_.plugin(), &w, &h); break;
        }
    }

    void editor() {
        // Empties the ring of snapshots so far, checking each part count against the capacity of
        // the history.
        stavel::Snapshot s;
        while (inst_.bridge().snapshot_ring.pop(s)) FUZZ_CHECK(s.part_count <= stavel::history_capacity);
        if (in_.ConsumeBool()) inst_.bridge().learn_request.store(true);
        const auto step = static_cast<clapfw::EditStep>(in_.ConsumeIntegralInRange<int>(0, 2));
        // The last field is any finite float, however large, so an edit that got through without
        // limiting would show up in check_params().
        inst_.instance().queue_edit(
            {step, in_.ConsumeIntegralInRange<uint32_t>(0, 12), in_.ConsumeFloatingPoint<float>()});
    }

    // Every parameter reads back finite and inside its host range.
    void check_params() {
        const clap::PluginParams* params = inst_.params();
        for (uint32_t i = 0; i < params->count(inst_.plugin()); ++i) {
            clap::ParamInfo info{};
            FUZZ_CHECK(params->get_info(inst_.plugin(), i, &info));
            double v = -1.0;
            FUZZ_CHECK(params->get_value(inst_.plugin(), info.id, &v));
            // NaN fails both comparisons, so no separate test for it is needed.
            FUZZ_CHECK(v >= info.min_value && v <= info.max_value);
        }
    }

    // Held by reference, so the provider must outlive the Driver.
    FuzzedDataProvider& in_;
    InProcessInstance inst_{{}, stavel::test::windowless_editor_definition()};
    bool active_ = false, processing_ = false;
    // channels_ follows the selected configuration, while active_channels_ is the layout the
    // running activation was given.
    uint32_t channels_ = 2, active_channels_ = 2, max_frames_ = 1;
    uint64_t used_frames_ = 0;
    std::vector<std::vector<float>> inputs_, outputs_;
    std::vector<uint8_t> saved_;
};

} // namespace

// A new Driver, and with it a new instance, is built for each input, so a failing input can be
// replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Driver(in).run();
    return 0;
}
