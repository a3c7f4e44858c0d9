/*
 * Turns bytes of the fuzz program into one complete ProcessData, then judges what the plug-in left
 * behind. The constructor settles sample format and block length first, since the buffers, the
 * offsets of changes and events, and the verdict in well_formed_ depend on them. Buffers, queues,
 * events and context live in members that data_ points into, so the object must outlive the
 * process call. The checks at the end read those same members and make sense only after the
 * plug-in has returned.
 */
#include "process_call.h"

#include <cmath>
#include <limits>

namespace stavel::fuzz {
namespace {

using vst3::int32;

constexpr float nan_sample = std::numeric_limits<float>::quiet_NaN();
// Past this length a block comes with no buffers at all: a host may still claim it.
constexpr int32 most_buffered_frames = 1 << 18;

// A bus's channel count: mostly the arrangement's, else none, too few, too many or negative.
int32 channel_count(ByteProgram& in, int32 channels) {
    // A pick can equal the real count, for example 2 for a stereo arrangement. That is why
    // well_formed_ compares the counts later and does not depend on which branch was taken here.
    static const int32 odd_counts[] = {0, 1, 2, 3, -1, 8};
    return in.byte() < 208 ? channels : in.pick(odd_counts);
}

// A bus count: mostly one, else none, two or negative.
int32 bus_count(ByteProgram& in) {
    static const int32 odd_counts[] = {0, 2, -1};
    return in.byte() < 224 ? 1 : in.pick(odd_counts);
}

// Gives sample i of one of eight test signals. The value depends only on the arguments, so the
// same program bytes rebuild the same audio. Only the default kind reads raw, repeating it when
// the block is longer.
float pattern_sample(int kind, std::size_t i, const std::vector<float>& raw) {
    switch (kind) {
    case 0: return 0.0f;
    // A square wave with 64-sample steps: samples 0 to 63 are -0.9 and 64 to 127 are 0.9.
    case 1: return (i / 64) % 2 ? 0.9f : -0.9f;
    // The product wraps modulo 2^32 and is read as signed, then scaled into -1..1. For i = 1 that
    // is 2654435761 - 4294967296 = -1640531535, or about -0.764.
    case 2: return float(int32(uint32_t(i) * 2654435761u)) / 2147483648.0f; // noise
    case 3: return 1e-41f * float(i % 5);                                   // subnormal
    // The test for 7 comes first, so sample 0 and sample 77 are NaN and not infinity.
    case 4: return i % 7 == 0 ? nan_sample : (i % 11 == 0 ? std::numeric_limits<float>::infinity() : 0.25f);
    case 5: return i % 2 ? std::numeric_limits<float>::max() : -1e30f;
    case 6: return 0.3f * std::sin(float(i) * 0.05f);
    default: return raw.empty() ? 0.0f : raw[i % raw.size()];
    }
}

} // namespace

// The order of these steps is part of the input format: each one takes bytes from in_, so moving
// one changes what a saved input means. build_buses also needs frames_ and symbolicSampleSize, and
// fill_inputs needs the storage that build_buses allocates.
ProcessCall::ProcessCall(ByteProgram& in, int32 channels, int32 max_block, uint64_t& frames_left) : in_(in) {
    static const int32 modes[] = {vst3::kRealtime, vst3::kRealtime, vst3::kPrefetch, vst3::kOffline, -1};
    static const int32 odd_sizes[] = {vst3::kSample64, vst3::kSample64, -1, 2};
    data_.processMode = in_.one_in(16) ? in_.i32() : in_.pick(modes);
    data_.symbolicSampleSize = in_.byte() < 232 ? vst3::kSample32 : in_.pick(odd_sizes);
    frames_ = block_length(max_block, frames_left);
    data_.numSamples = frames_;
    build_buses(channels);
    fill_inputs();
    add_parameter_changes();
    add_events();
    set_context();
    // With a null pointer here the plug-in has no list to write to, and output_changes_normalized
    // then finds nothing to reject.
    data_.outputParameterChanges = in_.one_in(8) ? nullptr : &output_changes_;
    data_.outputEvents = in_.one_in(8) ? nullptr : &output_events_;
}

// Chooses the block length and charges it to the caller's budget, which bounds the work of one
// input across all its process calls. With max_block 512, the cases give 513 for one past the
// maximum, 1024 to 1279 for several pieces, and -1 to -256 or the smallest int32 for a negative
// length.
int32 ProcessCall::block_length(int32 max_block, uint64_t& frames_left) {
    int32 n = 0;
    switch (in_.byte() % 13) {
    case 0: n = 0; break;
    // Returns at once, so a huge claimed length takes nothing from the budget.
    case 12: return in_.flag() ? std::numeric_limits<int32>::max() : most_buffered_frames + in_.u16();
    case 1: n = 1; break;
    case 2: n = max_block; break;
    case 3: n = max_block + 1; break; // past the setup's maximum: to be processed in pieces
    // The session caps max_block at 65536, so this reaches at most 131327 frames and stays below
    // most_buffered_frames.
    case 4: n = 2 * max_block + in_.byte(); break;
    case 5: n = in_.one_in(4) ? std::numeric_limits<int32>::min() : -1 - int32(in_.byte()); break;
    default: n = int32(in_.below(uint32_t(max_block) + 1)); break;
    }
    // A wish for 513 frames with 100 left becomes 100 and empties the budget; later positive
    // wishes then become 0. Negative lengths cost nothing.
    if (n > 0 && uint64_t(n) > frames_left) n = int32(frames_left);
    if (n > 0) frames_left -= uint64_t(n);
    return n;
}

// Allocates the channels and wires up the pointers, recording in complete whether any pointer was
// taken away. For a block too long to buffer it returns early and well_formed_ stays false, which
// keeps outputs_finite from reading buffers that do not exist.
void ProcessCall::build_buses(int32 channels) {
    if (frames_ > most_buffered_frames) {
        data_.numInputs = data_.numOutputs = 1;
        return; // no buffers, inputs and outputs null
    }
    const std::size_t frames = std::size_t(std::max(frames_, 0));
    // 64-bit samples take twice the room: a plug-in that processes them anyway stays inside.
    const std::size_t floats = data_.symbolicSampleSize == vst3::kSample64 ? 2 * frames : frames;
    const bool in_place = in_.flag();
    bool complete = true;
    auto build = [&](std::vector<Bus>& buses, std::vector<vst3::AudioBusBuffers>& buffers, int32 count, bool output) {
        // A count of -1 allocates no bus, while data_ still carries the -1 to the plug-in. Both
        // vectors get their final size before any address is taken, because a later resize could
        // move what the pointers refer to.
        buses.resize(std::size_t(std::max(count, 0)));
        buffers.resize(buses.size());
        for (std::size_t b = 0; b < buses.size(); ++b) {
            const int32 n = channel_count(in_, channels);
            Bus& bus = buses[b];
            // Outputs start as NaN, so a sample the plug-in forgets to write shows up in
            // outputs_finite. A channel shared with an input starts with the input's samples
            // instead.
            bus.storage.assign(std::size_t(std::max(n, 0)), std::vector<float>(floats, output ? nan_sample : 0.0f));
            for (std::size_t c = 0; c < bus.storage.size(); ++c) {
                const bool shared =
                    output && in_place && b < input_buses_.size() && c < input_buses_[b].pointers.size();
                // In place, the output uses the pointer of the same bus and channel on the input
                // side. If that pointer was nulled the output is null too, and complete is already
                // false by then.
                bus.pointers.push_back(shared ? input_buses_[b].pointers[c] : bus.storage[c].data());
            }
            if (!bus.pointers.empty() && in_.one_in(16)) {
                // Only the pointer goes; the storage remains, so fill_inputs can still write to
                // the channel.
                bus.pointers[in_.below(uint32_t(bus.pointers.size()))] = nullptr;
                complete = false;
            }
            static const uint64_t flag_sets[] = {0, 0, 0, 1, 3, ~uint64_t(0)};
            buffers[b].numChannels = n;
            // The flags are chosen without looking at the samples, so a channel marked silent may
            // well carry sound.
            buffers[b].silenceFlags = in_.one_in(8) ? in_.u64() : in_.pick(flag_sets);
            buffers[b].channelBuffers32 = bus.pointers.data();
            if (in_.one_in(16)) {
                buffers[b].channelBuffers32 = nullptr;
                complete = false;
            }
        }
    };
    data_.numInputs = bus_count(in_);
    build(input_buses_, inputs_, data_.numInputs, false);
    data_.numOutputs = bus_count(in_);
    build(output_buses_, outputs_, data_.numOutputs, true);
    data_.inputs = in_.one_in(16) ? nullptr : inputs_.data();
    data_.outputs = in_.one_in(16) ? nullptr : outputs_.data();
    // The bus counts are tested before inputs_[0] and outputs_[0] are read, since with a count of
    // 0 or -1 those vectors are empty.
    well_formed_ = complete && frames_ >= 0 && data_.symbolicSampleSize == vst3::kSample32 && data_.numInputs == 1 &&
                   data_.numOutputs == 1 && data_.inputs && data_.outputs && inputs_[0].numChannels == channels &&
                   outputs_[0].numChannels == channels;
}

// Writes through the storage and not through the pointers, some of which may be null. One signal
// serves the whole bus, shifted by one sample per channel (i + c), so that channels differ.
void ProcessCall::fill_inputs() {
    for (Bus& bus : input_buses_) {
        const int kind = in_.byte() % 8;
        std::vector<float> raw;
        if (kind == 7) {
            raw.resize(1 + in_.byte() % 64);
            for (float& s : raw) s = in_.sample_float();
        }
        for (std::size_t c = 0; c < bus.storage.size(); ++c) {
            for (std::size_t i = 0; i < bus.storage[c].size(); ++i)
                bus.storage[c][i] = pattern_sample(kind, i + c, raw);
        }
    }
}

void ProcessCall::add_parameter_changes() {
    data_.inputParameterChanges = in_.one_in(8) ? nullptr : &changes_;
    const int queues = in_.byte() % 8;
    for (int q = 0; q < queues; ++q) {
        const vst3::ParamID id = any_param_id(in_);
        HostParamQueue& queue = changes_.add(id);
        const int points = in_.byte() % 8;
        int32 offset = 0;
        for (int p = 0; p < points; ++p) {
            // Mostly in order inside the block, else anywhere.
            if (in_.byte() < 192) {
                // The sum is held to the last frame: in a 32-frame block, 20 + 30 gives 31. An
                // empty or negative block gives a limit of 0. The addition is done in 64 bits
                // because the previous offset may have been a stray one close to the int32 limit.
                offset = int32(std::min<int64_t>(std::max(frames_, 1) - 1, int64_t(offset) + in_.byte() % 64));
            } else {
                offset = in_.index();
            }
            queue.add(offset, in_.real());
        }
        // The test of points comes first so that below is never asked for a number under 0, and
        // the index names a point that was added.
        if (points && in_.one_in(16)) queue.fail_point(int32(in_.below(uint32_t(points))));
    }
    if (queues && in_.one_in(16)) changes_.hide_queue(int32(in_.below(uint32_t(queues))));
}

void ProcessCall::add_events() {
    data_.inputEvents = in_.one_in(8) ? nullptr : &events_;
    const int count = in_.byte() % 16;
    for (int i = 0; i < count; ++i) events_.add(event());
    if (count && in_.one_in(16)) events_.fail_event(int32(in_.below(uint32_t(count))));
}

// Builds one event by value. Text and data bytes are handed to events_, which returns the pointers
// the event carries, so they do not refer to locals that end here. The braced lists evaluate from
// left to right, which fixes the order in which program bytes become fields; ordinary function
// arguments would not promise that.
vst3::Event ProcessCall::event() {
    vst3::Event e{};
    e.busIndex = in_.byte() < 224 ? 0 : in_.index();
    // The range includes the block length itself: for 64 frames the offset is 0 to 64, and 64 lies
    // just past the last frame.
    e.sampleOffset = in_.byte() < 208 ? int32(in_.below(uint32_t(std::max(frames_, 0)) + 1)) : in_.index();
    if (in_.one_in(4)) e.ppqPosition = in_.real();
    if (in_.one_in(4)) e.flags = in_.u16();
    auto channel = [&] { return in_.byte() < 224 ? vst3::int16(in_.byte() % 16) : vst3::int16(in_.u16()); };
    auto pitch = [&] {
        static const vst3::int16 odd[] = {-1, 128, 127, 0, -32768, 32767};
        return in_.byte() < 208 ? vst3::int16(in_.byte() % 128) : in_.pick(odd);
    };
    auto velocity = [&] { return in_.byte() < 192 ? float(in_.byte()) / 255.0f : in_.sample_float(); };
    auto text = [&](vst3::uint32 length) {
        // One extra element keeps a terminating zero, which the length given to the plug-in does
        // not count.
        std::vector<vst3::char16> t(length + 1, 0);
        for (vst3::uint32 i = 0; i < length; ++i) t[i] = vst3::char16(in_.u16());
        return events_.keep_text(std::move(t));
    };
    switch (in_.byte() % 12) {
    case 0:
    case 1:
    case 2:
    case 3:
        e.type = vst3::Event::kNoteOnEvent;
        e.noteOn = {channel(), pitch(), in_.sample_float(), velocity(), in_.i32(), in_.byte() < 224 ? -1 : in_.i32()};
        break;
    case 4:
    case 5:
    case 6:
        e.type = vst3::Event::kNoteOffEvent;
        e.noteOff = {channel(), pitch(), velocity(), in_.byte() < 224 ? -1 : in_.i32(), in_.sample_float()};
        break;
    case 7: {
        e.type = vst3::Event::kDataEvent;
        std::vector<vst3::uint8> bytes(in_.byte() % 64);
        for (auto& b : bytes) b = in_.byte();
        // The size has to be read before the vector is moved away below.
        e.data.size = vst3::uint32(bytes.size());
        e.data.type = in_.byte() % 4;
        e.data.bytes = bytes.empty() ? nullptr : events_.keep_bytes(std::move(bytes));
        break;
    }
    case 8:
        e.type = vst3::Event::kPolyPressureEvent;
        e.polyPressure = {channel(), pitch(), velocity(), in_.i32()};
        break;
    case 9:
        e.type = vst3::Event::kNoteExpressionValueEvent;
        e.noteExpressionValue = {in_.u32() % 8, in_.i32(), in_.real()};
        break;
    case 10: {
        e.type = vst3::Event::kNoteExpressionTextEvent;
        const vst3::uint32 length = in_.byte() % 40;
        e.noteExpressionText = {in_.u32() % 8, in_.i32(), length, text(length)};
        break;
    }
    default: {
        static const vst3::uint16 others[] = {
            vst3::Event::kChordEvent, vst3::Event::kScaleEvent, vst3::Event::kLegacyMIDICCOutEvent, 8, 9, 1000, 65534};
        e.type = in_.pick(others);
        // Chord and scale events hold a text pointer, so they are filled field by field with a
        // real one. Random bytes there would make the plug-in follow an address that leads
        // nowhere.
        if (e.type == vst3::Event::kChordEvent) {
            const vst3::uint16 length = in_.byte() % 40;
            e.chord = {vst3::int16(in_.u16()), vst3::int16(in_.u16()), vst3::int16(in_.u16()), length, text(length)};
        } else if (e.type == vst3::Event::kScaleEvent) {
            const vst3::uint16 length = in_.byte() % 40;
            e.scale = {vst3::int16(in_.u16()), vst3::int16(in_.u16()), length, text(length)};
        } else {
            // Types with no pointers in them: any bytes at all.
            auto* raw = reinterpret_cast<vst3::uint8*>(&e.noteOn);
            for (std::size_t i = 0; i < sizeof(vst3::NoteOnEvent); ++i) raw[i] = in_.byte();
        }
        break;
    }
    }
    return e;
}

// Flags and values are drawn independently, so a field marked valid can still hold an extreme
// value. With the usual flags, for instance, kTimeSigValid is set while the denominator may be 0
// or negative.
void ProcessCall::set_context() {
    if (in_.one_in(4)) return;
    using C = vst3::ProcessContext;
    static const vst3::uint32 usual = C::kPlaying | C::kProjectTimeMusicValid | C::kTempoValid | C::kBarPositionValid |
                                      C::kTimeSigValid | C::kContTimeValid;
    static const vst3::int64 positions[] = {0, 1024, -1, std::numeric_limits<vst3::int64>::min(),
                                            std::numeric_limits<vst3::int64>::max()};
    static const int32 signatures[] = {
        4, 3, 8, 0, -1, 16, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()};
    C& c = context_;
    c.state = in_.byte() < 128 ? usual : in_.u32();
    c.sampleRate = in_.real_near(48000.0);
    c.projectTimeSamples = in_.flag() ? in_.pick(positions) : in_.i64();
    c.systemTime = in_.i64();
    c.continousTimeSamples = in_.flag() ? in_.pick(positions) : in_.i64();
    c.projectTimeMusic = in_.real_near(4.0);
    c.barPositionMusic = in_.real_near(0.0);
    c.cycleStartMusic = in_.real();
    c.cycleEndMusic = in_.real();
    c.tempo = in_.real_near(120.0);
    c.timeSigNumerator = in_.byte() < 240 ? in_.pick(signatures) : in_.i32();
    c.timeSigDenominator = in_.byte() < 240 ? in_.pick(signatures) : in_.i32();
    c.chord = {in_.byte(), in_.byte(), vst3::int16(in_.u16())};
    c.smpteOffsetSubframes = in_.i32();
    c.frameRate = {in_.u32(), in_.u32()};
    c.samplesToNextClock = in_.i32();
    data_.processContext = &context_;
}

// Call this only when well_formed() is true: it indexes the first bus and follows its channel
// pointers unchecked. It reads through those pointers and not the storage, so channels processed
// in place are covered. A block of 0 frames passes.
bool ProcessCall::outputs_finite() const {
    const vst3::AudioBusBuffers& out = outputs_[0];
    for (int32 c = 0; c < out.numChannels; ++c) {
        const float* samples = out.channelBuffers32[c];
        for (int32 i = 0; i < frames_; ++i) {
            if (!std::isfinite(samples[i])) return false;
        }
    }
    return true;
}

bool ProcessCall::output_changes_normalized() {
    for (int32 q = 0; q < output_changes_.getParameterCount(); ++q) {
        vst3::IParamValueQueue* queue = output_changes_.getParameterData(q);
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            int32 offset = 0;
            vst3::ParamValue value = 0.0;
            queue->getPoint(p, offset, value);
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // rejected too.
            if (!(value >= 0.0 && value <= 1.0)) return false;
        }
    }
    return true;
}

bool ProcessCall::host_objects_balanced() const {
    return changes_.balanced() && output_changes_.balanced() && events_.balanced() && output_events_.balanced();
}

} // namespace stavel::fuzz
