// Soak: hours of audio through one instance, offline and as fast as it goes, with a bass line,
// its notes as events, random automation of every parameter, modulation, a moving transport that
// changes tempo, stops and loops, LEARN presses, and state saves and loads along the way.
//
// Fails (exit code 1) on any output sample that is not finite or is subnormal, on a stuck state
// (a minute of audio without snapshots at the expected rate or without parts closing) and on
// growth of resident memory after the first minute.
//
//   stavel_soak HOURS [SEED]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "host_input.h"
#include "in_process_instance.h"
#include "resident_memory.h"

namespace {

using namespace stavel::test;

constexpr double rate = 48000.0;
constexpr uint32_t max_block = 1024;
constexpr uint64_t window_frames = uint64_t(rate) * 60; // checks run once per minute of audio
constexpr uint64_t allowed_growth = 2u << 20;           // bytes of resident memory

// A bass line: sawtooth notes of random pitch, length and level with short gaps, and the same
// notes as CLAP note events for the MIDI note source.
class BassLine {
public:
    explicit BassLine(uint32_t seed) : rng_(seed) {}

    void fill(float* left, float* right, uint32_t frames, EventBuilder& events) {
        for (uint32_t i = 0; i < frames; ++i) {
            if (left_in_note_ == 0) next_note(i, events);
            --left_in_note_;
            float x = 0.0f;
            if (sounding_) {
                phase_ += hz_ / rate;
                phase_ -= std::floor(phase_);
                x = float(amplitude_ * (2.0 * phase_ - 1.0));
                amplitude_ *= decay_;
            }
            left[i] = x;
            right[i] = 0.8f * x;
        }
    }

private:
    void next_note(uint32_t time, EventBuilder& events) {
        if (sounding_) events.add(clapfw::hosting::note_event(clap::event_note_off, time, int16_t(key_)));
        sounding_ = rng_() % 8 != 0; // now and then a rest
        left_in_note_ = uint64_t(rate * (0.12 + 0.9 * unit_(rng_)));
        if (!sounding_) return;
        key_ = 28 + int(rng_() % 28);
        hz_ = 440.0 * std::pow(2.0, (key_ - 69) / 12.0);
        amplitude_ = std::pow(10.0, (-30.0 + 26.0 * unit_(rng_)) / 20.0);
        decay_ = 1.0 - unit_(rng_) * 4e-5;
        events.add(clapfw::hosting::note_event(clap::event_note_on, time, int16_t(key_), 0.5 + 0.5 * unit_(rng_)));
    }

    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
    uint64_t left_in_note_ = 0;
    bool sounding_ = false;
    int key_ = 40;
    double hz_ = 55.0, phase_ = 0.0, amplitude_ = 0.0, decay_ = 1.0;
};

// A host transport that moves with the audio, changes tempo, stops and starts, and loops back.
class MovingTransport {
public:
    explicit MovingTransport(uint32_t seed) : rng_(seed) {}

    const clap::TransportEvent* next(uint32_t frames) {
        if (rng_() % 3000 == 0) tempo_ = 60.0 + double(rng_() % 140);
        if (rng_() % 2000 == 0) playing_ = rng_() % 5 != 0;
        if (rng_() % 1500 == 0) beats_ = std::max(0.0, beats_ - 8.0);
        current_ = clapfw::hosting::transport_event(0, tempo_, playing_, beats_);
        if (rng_() % 2) current_.flags |= clap::transport_has_seconds_timeline;
        if (playing_) beats_ += double(frames) / rate * tempo_ / 60.0;
        return rng_() % 50 == 0 ? nullptr : &current_;
    }

private:
    std::mt19937 rng_;
    clap::TransportEvent current_{};
    double tempo_ = 120.0, beats_ = 0.0;
    bool playing_ = true;
};

struct Totals {
    uint64_t frames = 0, bad_samples = 0, bad_status = 0, snapshots = 0, part_changes = 0;
    uint64_t learn_presses = 0, learn_captures = 0, state_round_trips = 0;
};

bool same_history(const stavel::Snapshot& a, const stavel::Snapshot& b) {
    return a.part_count == b.part_count && a.history == b.history;
}

int soak(double hours, uint32_t seed) {
    InProcessInstance inst;
    if (!inst.plugin()->activate(inst.plugin(), rate, 1, max_block) ||
        !inst.plugin()->start_processing(inst.plugin())) {
        std::fprintf(stderr, "soak: activation failed\n");
        return 1;
    }
    std::vector<HostParam> params;
    const clap::PluginParams* p = inst.params();
    for (uint32_t i = 0; i < p->count(inst.plugin()); ++i) {
        clap::ParamInfo info{};
        p->get_info(inst.plugin(), i, &info);
        params.push_back({info.id, info.flags & clap::param_is_stepped ? uint32_t(info.max_value) : 0u});
    }

    BassLine bass(seed);
    MovingTransport transport(seed + 1);
    RandomEvents automation(seed + 2, params);
    std::mt19937 rng(seed + 3);
    ProcessSlot slot(2, max_block);
    EventBuilder builder;
    clapfw::hosting::InputEventList events;
    std::vector<uint8_t> state;

    Totals total;
    uint64_t window_snapshots = 0, window_parts = 0, windows = 0, failures = 0;
    uint64_t rss_start = 0, rss_peak = 0;
    stavel::Snapshot last{}, snapshot;
    uint32_t last_learn_count = 0;
    const uint64_t target_frames = uint64_t(hours * 3600.0 * rate);
    const auto started = std::chrono::steady_clock::now();

    while (total.frames < target_frames) {
        const uint32_t frames = 1 + uint32_t(rng() % max_block);
        bass.fill(slot.channel(0), slot.channel(1), frames, builder);
        // Automation of every parameter, about twice a second, and modulation now and then.
        if (rng() % 48000 < 2u * frames) builder.add(automation.param_value(uint32_t(rng() % frames)));
        if (rng() % 48000 < frames / 2) builder.add(automation.param_mod(uint32_t(rng() % frames)));
        builder.build(events);

        const int32_t status =
            inst.plugin()->process(inst.plugin(), slot.prepare(frames, events.clap_events(), transport.next(frames)));
        total.bad_status += status != clap::process_continue;
        for (uint32_t c = 0; c < 2; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                const int kind = std::fpclassify(slot.channel(c)[i]);
                total.bad_samples += kind != FP_ZERO && kind != FP_NORMAL;
            }
        }
        total.frames += frames;

        // The editor's side, as if it drew after every block.
        while (inst.bridge().snapshot_ring.pop(snapshot)) {
            ++total.snapshots;
            ++window_snapshots;
            if (!same_history(snapshot, last)) ++window_parts, ++total.part_changes;
            if (snapshot.learn_count != last_learn_count) ++total.learn_captures;
            last_learn_count = snapshot.learn_count;
            total.bad_samples += !std::isfinite(snapshot.gain_now_db) || !std::isfinite(snapshot.tempo_bpm);
            last = snapshot;
        }
        if (rng() % 1000 == 0) {
            inst.bridge().learn_request.store(true, std::memory_order_release);
            ++total.learn_presses;
        }
        // A save and a load every few minutes of audio, as a host's undo or preset browser does.
        if (rng() % 20000 == 0) {
            if (inst.save(state) && inst.load(state)) ++total.state_round_trips;
            else ++failures, std::fprintf(stderr, "soak: state save or load failed\n");
        }

        if (total.frames / window_frames > windows) {
            ++windows;
            // About 30 snapshots a second, and parts that keep closing.
            const uint64_t expected = window_frames / uint64_t(rate / 30.0);
            if (window_snapshots < expected * 9 / 10 || window_parts == 0) {
                ++failures;
                std::fprintf(stderr, "soak: minute %llu looks stuck: %llu snapshots, %llu part changes\n",
                             (unsigned long long)windows, (unsigned long long)window_snapshots,
                             (unsigned long long)window_parts);
            }
            window_snapshots = window_parts = 0;
            const uint64_t rss = resident_bytes();
            if (windows == 1) rss_start = rss;
            rss_peak = std::max(rss_peak, rss);
            if (windows % 60 == 0)
                std::printf("soak: %llu h of audio, %.0f s, resident memory %llu KiB\n",
                            (unsigned long long)(windows / 60),
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                            (unsigned long long)(rss >> 10));
            std::fflush(stdout);
        }
    }
    inst.plugin()->stop_processing(inst.plugin());
    inst.plugin()->deactivate(inst.plugin());

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double audio = double(total.frames) / rate;
    const uint64_t rss_end = resident_bytes();
    std::printf("soak: %.2f h of audio in %.1f s (%.0fx real time)\n", audio / 3600.0, wall, audio / wall);
    std::printf("soak: %llu snapshots, %llu part changes, %llu LEARN presses, %llu captures, %llu state round trips\n",
                (unsigned long long)total.snapshots, (unsigned long long)total.part_changes,
                (unsigned long long)total.learn_presses, (unsigned long long)total.learn_captures,
                (unsigned long long)total.state_round_trips);
    std::printf("soak: resident memory after the first minute %llu KiB, peak %llu KiB, at the end %llu KiB\n",
                (unsigned long long)(rss_start >> 10), (unsigned long long)(rss_peak >> 10),
                (unsigned long long)(rss_end >> 10));
    if (total.bad_samples || total.bad_status) {
        ++failures;
        std::fprintf(stderr, "soak: %llu bad samples or snapshot values, %llu bad statuses\n",
                     (unsigned long long)total.bad_samples, (unsigned long long)total.bad_status);
    }
    if (rss_start && rss_peak > rss_start + allowed_growth) {
        ++failures;
        std::fprintf(stderr, "soak: resident memory grew by %llu KiB\n",
                     (unsigned long long)((rss_peak - rss_start) >> 10));
    }
    if (total.learn_presses && !total.learn_captures) {
        ++failures;
        std::fprintf(stderr, "soak: LEARN was pressed but never captured a part\n");
    }
    std::printf("soak: %s\n", failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const double hours = argc > 1 ? std::atof(argv[1]) : 1.0;
    const uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 1u;
    if (!(hours > 0.0)) {
        std::fprintf(stderr, "usage: stavel_soak HOURS [SEED]\n");
        return 2;
    }
    return soak(hours, seed);
}
