#pragma once
// What hostile or merely unusual hosts feed a plug-in: test signals, random event lists with
// wildcards and junk, and random transports. Deterministic for a given seed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "abi/events.h"
#include "hosting/event_lists.h"

namespace stavel::test {

enum class Signal { Noise, Silence, Square, Subnormal };

inline const char* signal_name(Signal s) {
    switch (s) {
    case Signal::Noise: return "noise";
    case Signal::Silence: return "silence";
    case Signal::Square: return "square";
    case Signal::Subnormal: return "subnormal";
    }
    return "?";
}

// One continuous signal across blocks.
class SignalSource {
public:
    SignalSource(Signal signal, uint32_t seed) : signal_(signal), rng_(seed) {}

    void fill(float* out, uint32_t frames, uint32_t channel) {
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (uint32_t i = 0; i < frames; ++i) {
            switch (signal_) {
            case Signal::Noise: out[i] = uniform(rng_); break;
            case Signal::Silence: out[i] = 0.0f; break;
            case Signal::Square: {
                // Full scale, a bass-like period that changes now and then.
                const uint64_t t = position_[channel] + i;
                if (t % 48000 == 0) period_ = 40 + uint32_t(rng_() % 800);
                out[i] = (t / (period_ / 2)) % 2 ? -1.0f : 1.0f;
                break;
            }
            case Signal::Subnormal: {
                const float tiny = std::numeric_limits<float>::denorm_min();
                out[i] = uniform(rng_) * 1e-38f + (i % 3 == 0 ? tiny : -tiny * float(i % 7));
                break;
            }
            }
        }
        position_[channel] += frames;
    }

private:
    Signal signal_;
    std::mt19937 rng_;
    uint32_t period_ = 200;
    uint64_t position_[2] = {0, 0};
};

// The parameters as the host sees them: host id and step count (0 for continuous).
struct HostParam {
    uint32_t id;
    uint32_t steps;
};

// Builds one block's event list: every event a copy in a time-sorted list.
class EventBuilder {
public:
    template <typename Event>
    void add(const Event& e) {
        Entry entry{e.header.time, serial_++, std::vector<uint8_t>(sizeof(Event))};
        std::memcpy(entry.bytes.data(), &e, sizeof(Event));
        entries_.push_back(std::move(entry));
    }
    void add_bytes(uint32_t time, const std::vector<uint8_t>& bytes) { entries_.push_back({time, serial_++, bytes}); }

    void build(clapfw::hosting::InputEventList& list) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.time < b.time; });
        list.clear();
        for (const Entry& e : entries_) list.add_bytes(e.bytes.data(), e.bytes.size());
        entries_.clear();
    }

private:
    struct Entry {
        uint32_t time;
        uint64_t serial;
        std::vector<uint8_t> bytes;
    };
    std::vector<Entry> entries_;
    uint64_t serial_ = 0;
};

// Random events of every kind a host may send, plus events it should not.
class RandomEvents {
public:
    RandomEvents(uint32_t seed, std::vector<HostParam> params) : rng_(seed), params_(std::move(params)) {}

    void fill(EventBuilder& b, uint32_t frames, bool with_transports) {
        const uint32_t count = uint32_t(rng_() % 12);
        for (uint32_t n = 0; n < count; ++n) {
            const uint32_t time = frames > 0 ? uint32_t(rng_() % frames) : 0;
            switch (rng_() % 10) {
            case 0:
            case 1: b.add(note(time)); break;
            case 2: b.add(midi(time)); break;
            case 3:
            case 4: b.add(param_value(time)); break;
            case 5: b.add(param_mod(time)); break;
            case 6:
                if (with_transports) b.add(transport(time));
                break;
            default: junk(b, time); break;
            }
        }
    }

    clap::NoteEvent note(uint32_t time) {
        static constexpr uint16_t types[] = {clap::event_note_on, clap::event_note_off, clap::event_note_choke};
        const uint16_t type = types[rng_() % 3];
        // Keys mostly in a bass range so that notes repeat and overlap; wildcards now and then.
        const int16_t key = pick<int16_t>({-1, int16_t(24 + rng_() % 36), int16_t(24 + rng_() % 36), 0, 127});
        clap::NoteEvent e =
            clapfw::hosting::note_event(type, time, key, velocity(), pick<int16_t>({-1, 0, int16_t(rng_() % 16)}));
        e.port_index = pick<int16_t>({-1, 0, 0});
        e.note_id = pick<int32_t>({-1, int32_t(rng_() % 1000)});
        return e;
    }

    clap::MidiEvent midi(uint32_t time) {
        const uint8_t status = pick<uint8_t>({0x80, 0x90, 0x90, 0xb0, 0xe0, 0xf8});
        return clapfw::hosting::midi_event(time, uint8_t(status | (rng_() % 16)), uint8_t(rng_() % 128),
                                           uint8_t(pick<uint32_t>({0, 1, 64, 127})));
    }

    // A value inside the host range; stepped parameters get whole steps, as hosts send them.
    clap::ParamValueEvent param_value(uint32_t time) {
        const HostParam& p = params_[rng_() % params_.size()];
        const double value = p.steps ? double(rng_() % (p.steps + 1)) : unit(rng_);
        clap::ParamValueEvent e = clapfw::hosting::param_value_event(time, p.id, value);
        e.cookie = cookie();
        return e;
    }

    clap::ParamModEvent param_mod(uint32_t time) {
        const HostParam& p = params_[rng_() % params_.size()];
        const double amount = (unit(rng_) * 2.0 - 1.0) * (p.steps ? double(p.steps) : 1.0);
        clap::ParamModEvent e = clapfw::hosting::param_mod_event(time, p.id, rng_() % 4 == 0 ? 0.0 : amount);
        e.cookie = cookie();
        return e;
    }

    clap::TransportEvent transport(uint32_t time) {
        clap::TransportEvent e{};
        e.header = {sizeof(e), time, clap::core_event_space, clap::event_transport, 0};
        e.flags = uint32_t(rng_() % 256);
        e.tempo = pick<double>({120.0, 60.0 + unit(rng_) * 140.0, 0.0, -120.0, std::nan(""), 1e300,
                                std::numeric_limits<double>::infinity(), 1e-300});
        e.tempo_inc = unit(rng_) - 0.5;
        // Positions jump back and forth, sometimes to the ends of the range.
        e.song_pos_beats = pick<int64_t>({int64_t((unit(rng_) * 2000.0 - 500.0) * double(clap::beattime_factor)), 0,
                                          -(int64_t(1) << 62), INT64_MAX, INT64_MIN});
        e.song_pos_seconds = pick<int64_t>(
            {int64_t(unit(rng_) * 600.0 * double(clap::sectime_factor)), -int64_t(clap::sectime_factor), INT64_MAX});
        e.tsig_num = uint16_t(rng_() % 17);
        e.tsig_denom = uint16_t(rng_() % 17);
        return e;
    }

    // Events that must change nothing: foreign space ids, unknown types, sizes too short for
    // their type, notes for a port we do not have.
    void junk(EventBuilder& b, uint32_t time) {
        switch (rng_() % 6) {
        case 0: {
            clap::ParamValueEvent e = param_value(time);
            e.header.space_id = uint16_t(1 + rng_() % 0xfffe);
            b.add(e);
            break;
        }
        case 1: {
            clap::NoteEvent e = note(time);
            e.header.space_id = uint16_t(1 + rng_() % 0xfffe);
            b.add(e);
            break;
        }
        case 2: {
            std::vector<uint8_t> bytes(16 + rng_() % 48);
            for (auto& byte : bytes) byte = uint8_t(rng_());
            clap::EventHeader h{uint32_t(bytes.size()), time, clap::core_event_space, uint16_t(13 + rng_() % 200), 0};
            std::memcpy(bytes.data(), &h, sizeof(h));
            b.add_bytes(time, bytes);
            break;
        }
        case 3: {
            // A known type whose size is too short to hold it.
            static constexpr uint16_t types[] = {clap::event_note_on, clap::event_param_value, clap::event_param_mod,
                                                 clap::event_transport, clap::event_midi};
            std::vector<uint8_t> bytes(sizeof(clap::EventHeader));
            clap::EventHeader h{uint32_t(bytes.size()), time, clap::core_event_space, types[rng_() % 5], 0};
            std::memcpy(bytes.data(), &h, sizeof(h));
            b.add_bytes(time, bytes);
            break;
        }
        case 4: {
            clap::NoteEvent e = note(time);
            e.port_index = int16_t(1 + rng_() % 8);
            b.add(e);
            break;
        }
        default: {
            clap::MidiEvent e = midi(time);
            e.port_index = uint16_t(1 + rng_() % 8);
            b.add(e);
            break;
        }
        }
    }

    // A transport for the whole block: often none at all.
    const clap::TransportEvent* block_transport(uint32_t block_frames) {
        if (rng_() % 4 == 0) return nullptr;
        // Mostly a playing transport that moves with the audio, sometimes something hostile.
        if (rng_() % 3 == 0) {
            block_transport_ = transport(0);
        } else {
            block_transport_ = clapfw::hosting::transport_event(0, 128.0, rng_() % 5 != 0, moving_beats_);
            block_transport_.flags |= rng_() % 2 ? clap::transport_has_seconds_timeline : 0u;
        }
        moving_beats_ += double(block_frames) / 48000.0 * 128.0 / 60.0;
        if (rng_() % 50 == 0) moving_beats_ = unit(rng_) * 100.0; // a jump, as when the host loops
        return &block_transport_;
    }

    std::mt19937& rng() { return rng_; }

private:
    template <typename T>
    T pick(std::initializer_list<T> choices) {
        return *(choices.begin() + rng_() % choices.size());
    }
    double velocity() { return pick<double>({0.0, 1.0, unit(rng_), unit(rng_)}); }
    void* cookie() { return rng_() % 2 ? nullptr : reinterpret_cast<void*>(uintptr_t(0xdead0000u + rng_() % 4096)); }

    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    std::vector<HostParam> params_;
    clap::TransportEvent block_transport_{};
    double moving_beats_ = 0.0;
};

} // namespace stavel::test
