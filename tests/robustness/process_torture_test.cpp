// Process as hosts and the CLAP validator drive it: both port configurations, in and out of place,
// every awkward block size, hostile signals, random events with wildcards and junk, random and
// absent transports, resets and re-activations at other rates. Every output sample must be finite
// and normal (or zero), and every block must keep the plug-in alive.

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "block_runner.h"
#include "pinned_host_ids.h"
#include "robust_fixture.h"

namespace stavel::test {
namespace {

constexpr uint32_t max_frames = 16384;
constexpr uint32_t random_block = 0; // marks "random sizes" in the table below

struct Run {
    clap::Id config;
    Placement placement;
    uint32_t block; // frames per block, or random_block
    Signal signal;
};

std::string describe(const Run& r) {
    return std::string(r.config == 0 ? "stereo" : "mono") +
           (r.placement == Placement::InPlace ? " in place" : " out of place") + ", block " +
           (r.block == random_block ? std::string("random") : std::to_string(r.block)) + ", " + signal_name(r.signal);
}

uint32_t next_block_size(const Run& r, std::mt19937& rng) {
    if (r.block != random_block) return r.block;
    switch (rng() % 4) {
    case 0: return rng() % 16; // 0 frames included: hosts send empty blocks to deliver events
    case 1: return 1 + rng() % 512;
    case 2: return 1 + rng() % 4096;
    default: return 1 + rng() % max_frames;
    }
}

// Runs one case in three phases, each long enough for audio to come through the latency: a
// reset before the second phase, a re-activation at another rate before the third.
void run_case(const Run& r, uint32_t seed) {
    SCOPED_TRACE(describe(r));
    Instance inst;
    ASSERT_TRUE(inst.handle && *inst.handle);
    ASSERT_TRUE(inst.select_config(r.config));
    const uint32_t channels = r.config == 0 ? 2 : 1;
    ASSERT_TRUE(inst.handle->activate(48000.0, 1, max_frames));
    ASSERT_TRUE(inst.handle->start_processing());

    BlockRunner runner(inst.host, inst.plugin(), channels, max_frames, r.placement);
    SignalSource source(r.signal, seed);
    RandomEvents random(seed * 7919u + 1u, inst.host_params());
    EventBuilder builder;
    clapfw::hosting::InputEventList events;
    std::mt19937 sizes(seed);

    const double rates[] = {44100.0, 96000.0, 22050.0, 192000.0, 8000.0};
    double rate = 48000.0;
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        if (phase == 1) {
            inst.host.in_audio_thread = true;
            inst.plugin()->reset(inst.plugin());
            inst.host.in_audio_thread = false;
        } else if (phase == 2) {
            rate = rates[seed % 5];
            inst.handle->deactivate();
            ASSERT_TRUE(inst.handle->activate(rate, 1, max_frames));
            ASSERT_TRUE(inst.handle->start_processing());
        }
        // The latency is about 172 ms at every rate: 0.3 s lets sound through.
        const uint64_t total = std::max<uint64_t>(uint64_t(0.3 * rate), 2ull * r.block);
        uint64_t bad = 0, loud = 0;
        for (uint64_t done = 0; done < total;) {
            const uint32_t frames = std::min(next_block_size(r, sizes), max_frames);
            for (uint32_t c = 0; c < channels; ++c) source.fill(runner.input(c), frames, c);
            random.fill(builder, frames, true);
            builder.build(events);
            const int32_t status = runner.process(frames, events, random.block_transport(frames));
            ASSERT_EQ(status, clap::process_continue) << "after " << done << " frames";
            bad += runner.bad_samples(frames);
            for (uint32_t c = 0; c < channels; ++c)
                for (uint32_t i = 0; i < frames; ++i) loud += runner.output(c)[i] != 0.0f;
            done += frames;
        }
        EXPECT_EQ(bad, 0u);
        // Silent and subnormal input (taken as zero) can only come out as exact silence,
        // whatever the gain; noise and squares must come out.
        if (r.signal == Signal::Silence || r.signal == Signal::Subnormal) EXPECT_EQ(loud, 0u);
        else EXPECT_GT(loud, 0u);
    }
}

TEST_F(RobustFixture, EveryLayoutPlacementBlockSizeAndSignal) {
    const uint32_t blocks[] = {1, 10, 17, 256, 1024, 2027, 4096, 16384, random_block};
    uint32_t seed = 1;
    for (const clap::Id config : {clap::Id(0), clap::Id(1)})
        for (const Placement placement : {Placement::InPlace, Placement::OutOfPlace})
            for (const uint32_t block : blocks)
                for (const Signal signal : {Signal::Noise, Signal::Silence, Signal::Square, Signal::Subnormal})
                    run_case({config, placement, block, signal}, seed++);
}

// Two instances get the same valid input; one also gets every kind of event it must ignore.
// Their outputs and parameters must stay identical to the bit.
TEST_F(RobustFixture, ForeignAndInvalidEventsChangeNothing) {
    for (const uint32_t source_index : {0u, 1u}) { // notes from audio, then from MIDI
        SCOPED_TRACE(source_index ? "notes from MIDI" : "notes from audio");
        Instance clean, noisy;
        for (Instance* inst : {&clean, &noisy}) {
            EventBuilder setup;
            setup.add(clapfw::hosting::param_value_event(0, source_id, source_index));
            setup.add(clapfw::hosting::param_value_event(0, segment_id, 0)); // parts from notes
            clapfw::hosting::InputEventList list;
            setup.build(list);
            inst->flush(list);
            ASSERT_TRUE(inst->handle->activate(48000.0, 1, max_frames));
            ASSERT_TRUE(inst->handle->start_processing());
        }
        BlockRunner a(clean.host, clean.plugin(), 2, max_frames, Placement::InPlace);
        BlockRunner b(noisy.host, noisy.plugin(), 2, max_frames, Placement::OutOfPlace);
        RandomEvents valid(11, clean.host_params()), junk(12, clean.host_params());
        std::mt19937 rng(13);
        clapfw::hosting::InputEventList list_a, list_b;
        const uint32_t frames = 256;
        int key = -1;
        uint64_t differences = 0;
        for (int block = 0; block < 48000 * 4 / 256; ++block) {
            // A bass line: a square at the held note's pitch, a new note every ~0.3 s.
            EventBuilder ea, eb;
            if (block % 56 == 0) {
                if (key >= 0) {
                    ea.add(clapfw::hosting::note_event(clap::event_note_off, 3, int16_t(key)));
                    eb.add(clapfw::hosting::note_event(clap::event_note_off, 3, int16_t(key)));
                }
                key = 28 + int(rng() % 24);
                ea.add(clapfw::hosting::note_event(clap::event_note_on, 7, int16_t(key), 0.8));
                eb.add(clapfw::hosting::note_event(clap::event_note_on, 7, int16_t(key), 0.8));
            }
            if (block % 9 == 0) {
                const clap::ParamValueEvent automation = valid.param_value(uint32_t(rng() % frames));
                if (automation.param_id != source_id && automation.param_id != segment_id) {
                    ea.add(automation);
                    eb.add(automation);
                }
            }
            // Only the second instance: junk, a note-on without a key, and note-offs and chokes
            // for keys that were never pressed (one per block: the tracker's queue holds 64).
            for (int j = 0; j < 3; ++j) junk.junk(eb, uint32_t(rng() % frames));
            switch (block % 4) {
            case 0: eb.add(clapfw::hosting::note_event(clap::event_note_on, uint32_t(rng() % frames), -1)); break;
            case 1:
                eb.add(clapfw::hosting::note_event(clap::event_note_off, uint32_t(rng() % frames),
                                                   int16_t(100 + block % 20)));
                break;
            case 2:
                eb.add(clapfw::hosting::note_event(clap::event_note_choke, uint32_t(rng() % frames),
                                                   int16_t(90 + block % 9)));
                break;
            default:
                eb.add(clapfw::hosting::midi_event(uint32_t(rng() % frames), 0x85, uint8_t(110 + block % 10), 0));
                break;
            }
            ea.build(list_a);
            eb.build(list_b);
            const double hz = key >= 0 ? 440.0 * std::pow(2.0, (key - 69) / 12.0) : 55.0;
            const uint32_t half_period = uint32_t(48000.0 / hz / 2.0);
            for (uint32_t i = 0; i < frames; ++i) {
                const uint64_t t = uint64_t(block) * frames + i;
                const float x = (t / half_period) % 2 ? -0.3f : 0.3f;
                a.input(0)[i] = b.input(0)[i] = x;
                a.input(1)[i] = b.input(1)[i] = 0.5f * x;
            }
            const clap::TransportEvent transport = clapfw::hosting::transport_event(0, 120.0, true, block * 0.0133);
            a.process(frames, list_a, &transport);
            b.process(frames, list_b, &transport);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < frames; ++i) differences += a.output(c)[i] != b.output(c)[i];
        }
        EXPECT_EQ(differences, 0u);
        EXPECT_EQ(clean.saved(), noisy.saved());
        for (const HostParam& p : clean.host_params()) EXPECT_EQ(clean.value(p.id), noisy.value(p.id)) << p.id;
    }
}

// The last core-space parameter value per host id in a list, in list order.
void record_values(const clapfw::hosting::InputEventList& list, std::map<uint32_t, double>& last) {
    const clap::InputEvents* events = list.clap_events();
    for (uint32_t i = 0; i < events->size(events); ++i) {
        const clap::EventHeader* h = events->get(events, i);
        if (h->space_id != clap::core_event_space || h->type != clap::event_param_value ||
            h->size < sizeof(clap::ParamValueEvent))
            continue;
        const auto* e = reinterpret_cast<const clap::ParamValueEvent*>(h);
        last[e->param_id] = e->value;
    }
}

// The plain value a host value stands for, as the plug-in's own text shows it.
float plain_value(const Instance& inst, uint32_t id, double host_value) {
    char text[64] = {};
    inst.params()->value_to_text(inst.plugin(), id, host_value, text, sizeof(text));
    return std::strtof(text, nullptr);
}

// Values sent in blocks and in flushes (active or not) are what the parameters hold once the
// modulation is gone: floats as their 32-bit plain values, stepped parameters exactly.
TEST_F(RobustFixture, ParameterValuesAfterAFlushEqualThoseSent) {
    Instance inst;
    const std::vector<HostParam> params = inst.host_params();
    ASSERT_EQ(params.size(), 10u);
    RandomEvents random(21, params);
    std::map<uint32_t, double> expected;
    const auto expect_sent = [&](const char* when) {
        // Modulation off everywhere, then every parameter reads back what was sent last.
        EventBuilder zero;
        for (const HostParam& p : params) zero.add(clapfw::hosting::param_mod_event(0, p.id, 0.0));
        clapfw::hosting::InputEventList list;
        zero.build(list);
        inst.flush(list);
        for (const auto& [id, value] : expected) {
            const bool stepped = std::find_if(params.begin(), params.end(), [&](const HostParam& p) {
                                     return p.id == id && p.steps;
                                 }) != params.end();
            if (stepped) {
                EXPECT_EQ(inst.value(id), value) << when << ": parameter " << id;
                continue;
            }
            // A float parameter holds the plain value that was sent, as 32 bits hold it: the
            // normalized value it reads back is taken from that plain value.
            const float sent = plain_value(inst, id, value), held = plain_value(inst, id, inst.value(id));
            EXPECT_LE(std::fabs(held - sent), 2.0f * (std::nextafter(std::fabs(sent), INFINITY) - std::fabs(sent)))
                << when << ": parameter " << id << " was sent " << sent << " and holds " << held;
        }
    };
    const auto flush_random = [&] {
        EventBuilder b;
        for (int i = 0; i < 40; ++i) {
            b.add(random.param_value(0));
            if (i % 3 == 0) b.add(random.param_mod(0));
            if (i % 5 == 0) random.junk(b, 0);
        }
        clapfw::hosting::InputEventList list;
        b.build(list);
        record_values(list, expected);
        inst.flush(list);
    };

    flush_random();
    expect_sent("inactive");

    ASSERT_TRUE(inst.handle->activate(44100.0, 1, 4096));
    flush_random();
    expect_sent("active, not processing");

    ASSERT_TRUE(inst.handle->start_processing());
    BlockRunner runner(inst.host, inst.plugin(), 2, 4096, Placement::InPlace);
    EventBuilder b;
    clapfw::hosting::InputEventList list;
    for (int block = 0; block < 200; ++block) {
        const uint32_t frames = 1 + uint32_t(random.rng()() % 600);
        SignalSource(Signal::Noise, uint32_t(block)).fill(runner.input(0), frames, 0);
        SignalSource(Signal::Noise, uint32_t(block + 1)).fill(runner.input(1), frames, 1);
        random.fill(b, frames, true);
        b.build(list);
        record_values(list, expected);
        runner.process(frames, list, random.block_transport(frames));
    }
    inst.handle->stop_processing();
    expect_sent("after processing");
}

// Values no host should send: the parameters stay finite and inside their host range, every one
// still converts to text, and the audio stays clean.
TEST_F(RobustFixture, HostileParameterValuesAndModulation) {
    Instance inst;
    const std::vector<HostParam> params = inst.host_params();
    ASSERT_TRUE(inst.handle->activate(48000.0, 1, 1024));
    ASSERT_TRUE(inst.handle->start_processing());
    BlockRunner runner(inst.host, inst.plugin(), 2, 1024, Placement::OutOfPlace);
    const double hostile[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300, -5.0, 7.0, 0.5, 2.5, -0.0, 1e-310};
    uint64_t bad = 0;
    for (int round = 0; round < 40; ++round) {
        EventBuilder b;
        for (const HostParam& p : params) {
            const double v = hostile[(round + p.id) % std::size(hostile)];
            const double m = hostile[(round * 3 + p.id) % std::size(hostile)];
            b.add(clapfw::hosting::param_value_event(uint32_t(round % 7), p.id, v));
            b.add(clapfw::hosting::param_mod_event(uint32_t(round % 5), p.id, m));
        }
        clapfw::hosting::InputEventList list;
        b.build(list);
        SignalSource source(Signal::Square, uint32_t(round));
        source.fill(runner.input(0), 1024, 0);
        source.fill(runner.input(1), 1024, 1);
        EXPECT_EQ(runner.process(1024, list, nullptr), clap::process_continue);
        bad += runner.bad_samples(1024);
        for (const HostParam& p : params) {
            const double v = inst.value(p.id);
            EXPECT_TRUE(v >= 0.0 && v <= (p.steps ? double(p.steps) : 1.0)) << p.id << " reads " << v;
            char text[256];
            EXPECT_TRUE(inst.params()->value_to_text(inst.plugin(), p.id, v, text, sizeof(text))) << p.id;
        }
    }
    EXPECT_EQ(bad, 0u);
}

// Activation at rates the engine refuses fails and leaves the plug-in usable; every accepted
// rate processes cleanly, with odd minimum and maximum block lengths too.
TEST_F(RobustFixture, ReactivationAtEveryRateAndRefusedRates) {
    Instance inst;
    const auto* latency = inst.handle->extension<clap::PluginLatency>(clap::ext_latency);
    ASSERT_NE(latency, nullptr);
    struct Activation {
        double rate;
        uint32_t min_frames, max_frames;
        bool accepted;
    };
    const Activation activations[] = {
        {44100.0, 1, 512, true},   {7000.0, 1, 512, false},   {0.0, 1, 512, false},      {NAN, 1, 512, false},
        {-48000.0, 1, 512, false}, {1e12, 1, 512, false},     {384000.0, 1, 1, true},    {8000.0, 17, 17, true},
        {INFINITY, 1, 64, false},  {96000.0, 1, 16384, true}, {400000.0, 1, 512, false}, {48000.0, 64, 2027, true},
    };
    uint32_t last_latency = 0;
    for (const Activation& a : activations) {
        SCOPED_TRACE(a.rate);
        if (inst.handle->active()) inst.handle->deactivate();
        ASSERT_EQ(inst.handle->activate(a.rate, a.min_frames, a.max_frames), a.accepted);
        if (!a.accepted) {
            EXPECT_EQ(latency->get(inst.plugin()), last_latency); // a refused activation reports nothing new
            continue;
        }
        last_latency = latency->get(inst.plugin());
        EXPECT_GT(last_latency, 0u);
        ASSERT_TRUE(inst.handle->start_processing());
        BlockRunner runner(inst.host, inst.plugin(), 2, a.max_frames, Placement::InPlace);
        RandomEvents random(uint32_t(a.rate), inst.host_params());
        EventBuilder b;
        clapfw::hosting::InputEventList list;
        SignalSource source(Signal::Noise, 5);
        uint64_t bad = 0;
        for (uint64_t done = 0; done < uint64_t(a.rate * 0.25);) {
            const uint32_t frames = a.min_frames + uint32_t(random.rng()() % (a.max_frames - a.min_frames + 1));
            source.fill(runner.input(0), frames, 0);
            source.fill(runner.input(1), frames, 1);
            random.fill(b, frames, true);
            b.build(list);
            EXPECT_EQ(runner.process(frames, list, random.block_transport(frames)), clap::process_continue);
            bad += runner.bad_samples(frames);
            done += frames;
        }
        EXPECT_EQ(bad, 0u);
    }
}

} // namespace
} // namespace stavel::test
