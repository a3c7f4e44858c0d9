// The finder's stages that find starts without an attack of their own: changes of pitch, a
// ringing note restarting, a synth's dip; and the change over a period they are found from.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/cut_finder.h"
#include "dsp/legato_changes.h"
#include "dsp/note_tracks.h"
#include "dsp/period_change.h"
#include "dsp/restart_finder.h"

namespace dsp::test {
namespace {

// Drives four stages one at a time on hand-made input, so an expected event can be named as a hop
// or frame number. Helpers write pitch runs for LegatoChanges, stretches of constant level for
// CutFinder and RestartFinder, and a two-partial wave for PeriodChange. The stages are not
// chained: RestartFinder reads change and period rings filled by hand, not PeriodChange's output.
// Each table case gets a fresh stage, reset before its one call to advance, so no state passes
// between cases.
constexpr int hop_lag = 40;

// A pitch track (one key per 5 ms hop, no_pitch for none) as the legato stage reads it.
NoteTracks pitch_track(const std::vector<float>& keys) {
    NoteTracks tracks;
    tracks.levels.size_for(4096);
    tracks.pitch.size_for(1024, no_pitch);
    tracks.smoothed.size_for(1024, no_pitch);
    tracks.hop_lag = hop_lag;
    // Both tracks get the same key, so the stage is judged on the keys as written, with no
    // smoothing delay between them.
    for (std::size_t h = 0; h < keys.size(); ++h) tracks.pitch[int64_t(h)] = tracks.smoothed[int64_t(h)] = keys[h];
    tracks.hops = int64_t(keys.size());
    return tracks;
}

std::vector<float> held(float key, int hops) { return std::vector<float>(std::size_t(hops), key); }

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<float> glide(float from, float to, int hops) {
    std::vector<float> out;
    // Dividing by hops + 1 leaves both end keys out, so a glide does not lengthen the held runs
    // beside it: 40 to 45 over 8 hops runs from 40.56 to 44.44.
    for (int i = 1; i <= hops; ++i) out.push_back(from + (to - from) * float(i) / float(hops + 1));
    return out;
}

TEST(LegatoChanges, StartsANoteWherePitchChangesAndNotWhereTheEstimateSlips) {
    struct Case {
        const char* name;
        std::vector<float> keys;
        int changes;
        bool glided;
        int64_t begun_hop; // the hop whose label the note begins at (-1: where the new run settled)
    };
    // In the hammer-on, hops 0 to 29 hold key 40 and hop 30 is the first at 43; the note is
    // expected to begin at hop 29, the last with the old key.
    const Case cases[] = {
        {"hammer-on", joined({held(40.0f, 30), held(43.0f, 30)}), 1, false, 29},
        {"slide", joined({held(40.0f, 30), glide(40.0f, 45.0f, 8), held(45.0f, 30)}), 1, true, -1},
        {"slide from a note too short for a run", joined({held(40.0f, 3), glide(40.0f, 45.0f, 10), held(45.0f, 30)}), 1,
         false, -1},
        {"an octave leap on the way is no slide",
         joined({held(40.0f, 3), glide(40.0f, 41.0f, 2), held(53.0f, 4), held(53.1f, 30)}), 0, false, 0},
        {"octave error", joined({held(40.0f, 30), held(52.0f, 8), held(40.0f, 30)}), 0, false, 0},
        {"vibrato",
         [] {
             // The key swings 0.3 either way about every 12.6 hops (63 ms), so it keeps moving but
             // must not count as a change.
             std::vector<float> v;
             for (int h = 0; h < 80; ++h) v.push_back(40.0f + 0.3f * std::sin(float(h) * 0.5f));
             return v;
         }(),
         0, false, 0},
        {"a short drifting stretch is no note", joined({held(40.0f, 30), glide(40.0f, 41.5f, 8), held(40.0f, 30)}), 0,
         false, 0},
        {"after a long rest", joined({held(40.0f, 30), held(no_pitch, 60), held(45.0f, 30)}), 0, false, 0},
    };
    for (const Case& c : cases) {
        const NoteTracks tracks = pitch_track(c.keys);
        LegatoChanges legato;
        legato.reset();
        std::vector<PitchChange> found;
        legato.advance(tracks, [&](const PitchChange& change) { found.push_back(change); });
        ASSERT_EQ(int(found.size()), c.changes) << c.name;
        if (found.empty()) continue;
        EXPECT_EQ(found[0].glided, c.glided) << c.name;
        if (c.begun_hop >= 0) {
            EXPECT_NEAR(double(found[0].begun), double(tracks.hop_frame(c.begun_hop)), 3.0) << c.name;
        } else {
            EXPECT_EQ(found[0].begun, found[0].settled) << c.name;
        }
    }
}

// A steady level track (dB per 1 ms frame) from segments of (frames, dB).
void fill_levels(NoteTracks& tracks, std::initializer_list<std::pair<int, float>> segments) {
    tracks.levels.size_for(4096);
    for (auto [frames, db] : segments)
        for (int i = 0; i < frames; ++i) {
            // Levels are stored as power, so dB is divided by 10, not 20: -20 dB becomes 0.01.
            const float p = std::pow(10.0f, db / 10.0f);
            tracks.levels.add({p, p, p});
        }
}

TEST(CutFinder, FindsASynthsDipButNoDecayOrRelease) {
    struct Case {
        const char* name;
        // The list only points at its elements, which live as long as `cases`; a Case copied out
        // of that scope would dangle.
        std::initializer_list<std::pair<int, float>> segments;
        int cuts;
        bool dip;
        int64_t begin;
    };
    // A fall of 14 dB that comes back to within 1 dB is a dip, and an 11 dB fall that stays is a
    // cut without one. Coming back 10 dB louder is no cut, nor is a fall to -120 dB, under the -60
    // dB gate given to advance.
    const Case cases[] = {
        {"dip and back", {{200, -20.0f}, {25, -34.0f}, {200, -21.0f}}, 1, true, 200},
        {"falls and holds", {{200, -20.0f}, {200, -31.0f}}, 1, false, 200},
        {"into silence", {{200, -20.0f}, {200, -120.0f}}, 0, false, 0},
        {"steady", {{400, -20.0f}}, 0, false, 0},
        {"louder after the dip (an attack)", {{200, -20.0f}, {25, -34.0f}, {200, -10.0f}}, 0, false, 0},
    };
    for (const Case& c : cases) {
        NoteTracks tracks;
        fill_levels(tracks, c.segments);
        CutFinder finder;
        finder.reset();
        std::vector<Cut> cuts;
        // The whole track's level is a 16 ms mean: the steps take 16 frames.
        finder.advance(tracks.levels.whole(), tracks.newest(), -60.0f, [&](const Cut& cut) { cuts.push_back(cut); });
        ASSERT_EQ(int(cuts.size()), c.cuts) << c.name;
        if (cuts.empty()) continue;
        EXPECT_EQ(cuts[0].dip, c.dip) << c.name;
        EXPECT_NEAR(double(cuts[0].begin), double(c.begin), 3.0) << c.name;
    }
}

// The decimated signal of a held note whose vibration starts afresh (a phase jump) at `restart`.
std::vector<float> note_restarting(uint32_t period, std::size_t samples, std::size_t restart) {
    std::vector<float> out(samples);
    for (std::size_t n = 0; n < samples; ++n) {
        // The phase is counted in periods. The 0.37 is what makes the restart audible in the data:
        // sample 3000 at period 100 is exactly 30 periods in, so starting again from phase 0 would
        // continue the wave without a break.
        const double t = double(n < restart ? n : n - restart) / period + (n < restart ? 0.0 : 0.37);
        out[n] = float(0.3 * std::sin(2.0 * std::numbers::pi * t) + 0.15 * std::sin(4.0 * std::numbers::pi * t + 1.0));
    }
    return out;
}

TEST(PeriodChange, StaysLowOnARingingNoteAndJumpsWhereItRestarts) {
    // A frame is 48 / 8 = 6 decimated samples, so 6000 samples make 1000 frames and one period
    // spans about 17 of them.
    constexpr uint32_t period = 100, decimation = 8, frame_samples = 48; // 60 Hz at 6 kHz
    const std::vector<float> x = note_restarting(period, 6000, 3000);    // restart at frame 500
    PeriodChange change(172, decimation, frame_samples, 2048);
    int64_t frame = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        // Period 0 stands for no pitch during the first 100 samples. Frame 10 covers samples 60 to
        // 65, which is why it must read -1 below.
        change.add(x[n], n < 100 ? 0 : period);
        if ((n + 1) % (frame_samples / decimation) == 0) change.end_frame(frame++);
    }
    for (int64_t k = 100; k < 495; ++k) EXPECT_LT(change.change()[k], 0.01f) << k;
    float peak = 0.0f;
    for (int64_t k = 500; k < 520; ++k) peak = std::max(peak, change.change()[k]);
    EXPECT_GT(peak, 0.3f);
    // The change must be low again only from frame 540, 240 samples or 2.4 periods after the
    // restart; frames 520 to 539 are left unchecked while it settles.
    for (int64_t k = 540; k < 990; ++k) EXPECT_LT(change.change()[k], 0.01f) << k;
    EXPECT_EQ(change.period()[700], period);
    EXPECT_EQ(change.change()[10], -1.0f); // no pitch yet
}

TEST(RestartFinder, NeedsASteadyNoteThatRestartsAtItsLevelAndRingsOn) {
    struct Case {
        const char* name;
        float after_db;        // the level from 10 ms before the restart on (before: -20 dB)
        uint16_t period_after; // the period the waveform repeats at after it
        float change_after;    // how little it changes once it rings again
        int expected;
    };
    // Each rejected case departs from the re-pluck in one value: a 15 dB fall instead of 1 dB, a
    // change that stays at 0.2, or a period of 80. A period of 50 passes because it is half of
    // 100.
    const Case cases[] = {
        {"re-pluck", -21.0f, 100, 0.02f, 1},
        {"an octave up reads half the period", -21.0f, 50, 0.02f, 1},
        {"fades into its release", -35.0f, 100, 0.02f, 0},
        {"keeps changing (a slide)", -21.0f, 100, 0.2f, 0},
        {"another key", -21.0f, 80, 0.02f, 0},
    };
    for (const Case& c : cases) {
        NoteTracks tracks;
        fill_levels(tracks, {{290, -20.0f}, {310, c.after_db}});
        tracks.gate = -60.0f;
        FrameRing<float> change;
        FrameRing<uint16_t> period;
        change.size_for(1024, 0.02f);
        period.size_for(1024, 100);
        // Every case has the same burst of change in frames 300 to 305, over the 0.02 and period
        // 100 filled in above. Its first frame is the restart expected; the values from 306 on say
        // whether the note rings on.
        for (int64_t k = 300; k < 306; ++k) change[k] = 0.4f;
        for (int64_t k = 306; k < 600; ++k) {
            change[k] = c.change_after;
            period[k] = c.period_after;
        }
        RestartFinder finder;
        finder.reset();
        RecentEvents<8> restarts;
        finder.advance(tracks, change, period, restarts);
        ASSERT_EQ(int(restarts.size()), c.expected) << c.name;
        if (c.expected) { EXPECT_EQ(restarts[0].frame, 300) << c.name; }
    }
}

} // namespace
} // namespace dsp::test
