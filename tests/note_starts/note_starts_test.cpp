// The note-start finder as the engine drives it: where it places the starts of generated bass
// lines, what it must not start, and what it promises the caller about time.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "finder_fixture.h"
#include "note_scores.h"
#include "plucked_bass.h"

namespace dsp::test {
namespace {

using stavel::test::BassStyle;
using stavel::test::KeyedStart;
using stavel::test::make_bass_line;
using stavel::test::NoteKind;

std::vector<KeyedStart> keyed(const std::vector<uint64_t>& frames) {
    std::vector<KeyedStart> out;
    for (uint64_t f : frames) out.push_back({f, 0});
    return out;
}

struct LineCase {
    const char* name;
    BassStyle style;
    double least_f; // start F-measure at ±20 ms over three seeds
};

BassStyle only(double after_rest, double same_pitch, double plucked, double hammer, double ghost) {
    BassStyle s;
    s.after_rest = after_rest;
    s.same_pitch = same_pitch;
    s.plucked = plucked;
    s.hammer = hammer;
    s.slide = 0.0;
    s.octave = 0.0;
    s.ghost = ghost;
    return s;
}

TEST(NoteStarts, FindsTheNotesOfGeneratedBassLines) {
    BassStyle pre_noise = only(1, 1, 1, 0, 0), ringing = only(0, 2, 1, 0, 0), swell = only(1, 0, 1, 0, 0),
              sampler = only(0, 1, 0.3, 0, 1);
    pre_noise.pre_noise_db = -30.0;
    sampler.sampler_cut = true;
    ringing.ring_through = true;
    swell.swell = true;
    const LineCase cases[] = {
        {"plucked after rests and changes", only(1, 0, 1, 0, 0), 0.97},
        {"same-key re-attacks", only(0, 1, 0.3, 0, 0), 0.95},
        {"legato hammer-ons and pull-offs", only(0, 0, 0.3, 1, 0), 0.85},
        {"ghost notes", only(0.3, 0, 1, 0, 1), 0.85},
        {"finger noise before the attack", pre_noise, 0.95},
        {"re-plucks over a ringing string", ringing, 0.90},
        {"a synth's swelling filter", swell, 0.90},
        {"a sampler's re-plucks at the ringing key", sampler, 0.92},
        {"every way a note begins", BassStyle{}, 0.88},
    };
    for (const LineCase& c : cases) {
        stavel::test::OnsetScore score;
        std::vector<int64_t> offsets;
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            BassStyle style = c.style;
            style.seed = seed;
            style.seconds = 8.0;
            const auto line = make_bass_line(style);
            std::vector<uint64_t> truth;
            for (const auto& n : line.notes) truth.push_back(n.start_frame);
            const std::vector<uint64_t> found = find_starts(line.mono);
            score += stavel::test::score_onsets(keyed(truth), keyed(found), 960);
            for (int64_t e : errors_at(truth, found, 960))
                if (e >= 0) offsets.push_back(e);
        }
        EXPECT_GE(score.f_measure(), c.least_f)
            << c.name << ": precision " << score.precision() << " recall " << score.recall();
        // Most starts lie within a few ms of the attack.
        std::sort(offsets.begin(), offsets.end());
        ASSERT_FALSE(offsets.empty()) << c.name;
        EXPECT_LE(offsets[offsets.size() * 3 / 4], 5 * 48) << c.name;
    }
}

TEST(NoteStarts, StartsPluckedNotesWithinAFewMsOfTheirAttack) {
    std::vector<float> x(48000 * 3, 0.0f);
    const std::vector<uint64_t> truth = {24000, 48000, 60000, 84000, 108000};
    const double keys_hz[] = {41.2, 55.0, 73.4, 98.0, 61.7};
    for (std::size_t i = 0; i < truth.size(); ++i)
        add_pluck(x, truth[i], keys_hz[i], i == 2 ? 0.1 : 0.4, 0.6, 48000.0, uint32_t(i + 1));
    const std::vector<uint64_t> found = find_starts(x);
    ASSERT_EQ(found.size(), truth.size());
    for (std::size_t i = 0; i < truth.size(); ++i) EXPECT_NEAR(double(found[i]), double(truth[i]), 3 * 48.0) << i;
}

// A harmonic tone opened by a 3 ms linear attack and no noise: its upper band barely rises at
// first, so a quiet one's attack shows in its spectrum only some ms into it.
void add_soft_tone(std::vector<float>& out, std::size_t at, std::size_t length, double f0, double level_db) {
    const double peak = std::pow(10.0, level_db / 20.0);
    for (std::size_t n = 0; n < length && at + n < out.size(); ++n) {
        const double t = double(n) / 48000.0;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin(2.0 * std::numbers::pi * f0 * h * t) * std::exp(-t * (1.5 + 1.2 * h)) / h;
        const double edge = std::min({1.0, double(n) / 144.0, double(length - n) / 480.0});
        out[at + n] += float(0.5 * peak * s * edge);
    }
}

// A note out of silence starts at its first sample whatever came before it: a loud note, 50 ms
// of silence, and a quiet one.
TEST(NoteStarts, StartsANoteOutOfSilenceAtItsFirstSampleAfterALoudOne) {
    struct Case {
        double loud_db, quiet_db, loud_hz, quiet_hz;
    };
    for (const Case c :
         {Case{-6.5, -29.7, 73.4, 82.4}, Case{-6.0, -32.0, 41.2, 110.0}, Case{-10.0, -22.0, 98.0, 55.0}}) {
        std::vector<float> x(48000 * 2, 0.0f);
        add_soft_tone(x, 12000, 21600, c.loud_hz, c.loud_db);
        add_soft_tone(x, 36000, 21600, c.quiet_hz, c.quiet_db);
        const std::vector<uint64_t> found = find_starts(x);
        ASSERT_EQ(found.size(), 2u) << c.quiet_db;
        EXPECT_NEAR(double(found[0]), 12000.0, 48.0) << c.loud_db;
        EXPECT_NEAR(double(found[1]), 36000.0, 48.0) << c.quiet_db << " after " << c.loud_db;
    }
}

// What sounds between notes and around them must not start a part.
TEST(NoteStarts, StartsNothingInTailsNoiseHumOrADecay) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    const std::size_t n = 48000 * 4;
    struct Case {
        const char* name;
        std::vector<float> signal;
        std::size_t notes;
    };
    std::vector<Case> cases;
    {
        // One short note in a room: a diffuse, dark tail rising with it and dying away over seconds.
        std::vector<float> x(n, 0.0f);
        add_pluck(x, 4800, 55.0, 0.4, 0.1);
        double dark = 0.0;
        for (std::size_t i = 4800; i < n; ++i) {
            const double t = double(i - 4800) / 48000.0;
            dark += 0.05 * (noise(rng) - dark);
            x[i] += float(0.3 * std::min(1.0, t / 0.05) * std::exp(-t / 0.7) * dark);
        }
        cases.push_back({"reverb tail", std::move(x), 1});
    }
    {
        std::vector<float> x(n);
        for (float& v : x) v = float(0.02 * noise(rng));
        cases.push_back({"steady noise", std::move(x), 0});
    }
    {
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / 48000.0;
            x[i] = float(0.05 * std::sin(2.0 * std::numbers::pi * 50.0 * t) +
                         0.02 * std::sin(2.0 * std::numbers::pi * 150.0 * t));
        }
        cases.push_back({"mains hum", std::move(x), 0});
    }
    {
        std::vector<float> x(n, 0.0f);
        add_pluck(x, 4800, 41.2, 0.5, 1.5);
        cases.push_back({"a long decay", std::move(x), 1});
    }
    {
        // Bursts of string noise far under the notes between them.
        std::vector<float> x(n, 0.0f);
        add_pluck(x, 4800, 55.0, 0.4, 0.2, 48000.0, 1);
        add_pluck(x, 96000, 73.4, 0.4, 0.2, 48000.0, 2);
        for (std::size_t at : {48000u, 62000u, 150000u})
            for (std::size_t i = 0; i < 600; ++i) x[at + i] += float(0.004 * noise(rng));
        cases.push_back({"string noise", std::move(x), 2});
    }
    for (const Case& c : cases) EXPECT_EQ(find_starts(c.signal).size(), c.notes) << c.name;
}

// Where a start is placed must not hang on where the 1 ms frames and the hops of the spectrum and
// the pitch fall. (Plucked notes: a hammer-on's faint flux may stand just over its threshold or
// just under it, however it is placed.)
// Sounds under and after the notes that change the spectrum and raise a band's level, but are no
// note: a kick drum's thump under a ringing note, clicks in it, and string noise as a note is let
// go.
TEST(NoteStarts, StartsNothingForDrumsUnderANoteOrNoiseAtItsRelease) {
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0.0, 1.0);
    {
        std::vector<float> x(48000 * 3, 0.0f);
        add_pluck(x, 4800, 55.0, 0.4, 3.0);
        for (std::size_t hit = 24000; hit + 9600 < x.size(); hit += 22080) // about 130 BPM
            for (std::size_t n = 0; n < 9600; ++n) {
                const double t = double(n) / 48000.0, hz = 45.0 + 40.0 * std::exp(-t / 0.02);
                x[hit + n] += float(0.06 * std::exp(-t / 0.06) * std::sin(2.0 * std::numbers::pi * hz * t));
            }
        EXPECT_EQ(find_starts(x).size(), 1u) << "kick under a note";
    }
    {
        std::vector<float> x(48000 * 2, 0.0f);
        add_pluck(x, 4800, 55.0, 0.4, 3.0);
        for (const std::size_t dropped : {9000u, 9010u, 30000u, 52000u}) x[dropped] = 0.0f; // clicks
        EXPECT_EQ(find_starts(x).size(), 1u) << "dropped samples in a note";
    }
    {
        std::vector<float> x(48000 * 3, 0.0f);
        const std::vector<uint64_t> notes = {4800, 40800, 76800, 112800};
        for (std::size_t i = 0; i < notes.size(); ++i) {
            std::vector<float> note(x.size(), 0.0f);
            add_pluck(note, notes[i], 55.0 + 10.0 * double(i), 0.4, 0.8, 48000.0, uint32_t(i + 1));
            const std::size_t off = notes[i] + 12000; // let go after 250 ms, gone within 10 ms
            for (std::size_t n = off; n < x.size(); ++n) note[n] *= float(std::exp(-double(n - off) / 480.0 * 4.6));
            for (std::size_t n = 0; n < x.size(); ++n) x[n] += note[n];
            double band = 0.0, last = 0.0;
            for (std::size_t n = 0; n < 1800; ++n) { // 25 dB or more under the note, 800 Hz up
                const double w = noise(rng);
                band = 0.9 * (band + w - last);
                last = w;
                x[off + n] += float(0.02 * std::exp(-double(n) / 400.0) * band);
            }
        }
        const std::vector<uint64_t> found = find_starts(x);
        ASSERT_EQ(found.size(), notes.size()) << "string noise at the releases";
        for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_NEAR(double(found[i]), double(notes[i]), 3 * 48.0);
    }
}

TEST(NoteStarts, ShiftedInputGivesTheSameStartsShifted) {
    BassStyle style = only(1, 1, 1, 0, 0.5);
    style.seconds = 6.0;
    style.seed = 4;
    const auto line = make_bass_line(style);
    const std::vector<uint64_t> base = find_starts(line.mono);
    ASSERT_GT(base.size(), 10u);
    for (const uint32_t shift : {1u, 7u, 24u, 47u, 48u, 100u, 239u}) {
        std::vector<float> shifted(shift, 0.0f);
        shifted.insert(shifted.end(), line.mono.begin(), line.mono.end());
        const std::vector<uint64_t> found = find_starts(shifted);
        ASSERT_EQ(found.size(), base.size()) << shift;
        for (std::size_t i = 0; i < base.size(); ++i)
            EXPECT_NEAR(double(found[i]), double(base[i] + shift), 2 * 48.0) << "shift " << shift << " start " << i;
    }
}

TEST(NoteStarts, BlockSizeAndRateDoNotChangeWhatIsFound) {
    BassStyle style;
    style.seconds = 6.0;
    style.seed = 5;
    const auto line = make_bass_line(style);
    const std::vector<uint64_t> base = find_starts(line.mono);
    for (const uint32_t block : {1u, 17u, 64u, 4096u})
        EXPECT_EQ(find_starts(line.mono, 48000.0f, block), base) << block;
    for (const uint32_t rate : {44100u, 96000u}) {
        const auto resampled = make_bass_line(style, rate);
        std::vector<uint64_t> truth;
        for (const auto& n : resampled.notes) truth.push_back(n.start_frame);
        const std::vector<uint64_t> found = find_starts(resampled.mono, float(rate));
        const auto score = stavel::test::score_onsets(keyed(truth), keyed(found), rate / 50);
        EXPECT_GE(score.f_measure(), 0.85) << rate;
    }
}

TEST(NoteStarts, ExtremeInputsLeaveItWorking) {
    const std::size_t n = 48000 * 2;
    std::vector<float> square(n), dc(n, 0.7f), silence(n, 0.0f), huge(n);
    for (std::size_t i = 0; i < n; ++i) square[i] = (i / 200) % 2 ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < n; ++i) huge[i] = i % 2 ? 3e38f : -3e38f;
    struct Case {
        const char* name;
        const std::vector<float>* signal;
        std::size_t most;
    };
    const Case cases[] = {
        {"silence", &silence, 0}, {"DC", &dc, 1}, {"full-scale square", &square, 1}, {"huge", &huge, 1}};
    for (const Case& c : cases) {
        NoteStarts finder = NoteStarts::create(48000.0f, lookahead_48k);
        EXPECT_LE(find_starts(finder, *c.signal).size(), c.most) << c.name;
        // Then a second of silence and a note: found where it begins.
        std::vector<float> after(48000 * 2, 0.0f);
        add_pluck(after, 48000, 55.0, 0.3, 0.5);
        const std::vector<uint64_t> found = find_starts(finder, after);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_NEAR(double(found[0]), double(n + 48000), 3 * 48.0) << c.name;
    }
}

TEST(NoteStarts, CountsFromTheSampleGivenToReset) {
    std::vector<float> x(48000, 0.0f);
    add_pluck(x, 12000, 55.0, 0.4, 0.3);
    NoteStarts finder = NoteStarts::create(48000.0f, lookahead_48k);
    EXPECT_EQ(finder.pushed(), 0u);
    const std::vector<uint64_t> first = find_starts(finder, x);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(finder.pushed(), 48000u);
    finder.reset(1'000'000);
    EXPECT_EQ(finder.pushed(), 1'000'000u);
    EXPECT_EQ(finder.settled_until(), 1'000'000u);
    const std::vector<uint64_t> second = find_starts(finder, x);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first[0] + 1'000'000u);
    EXPECT_EQ(finder.pushed(), 1'048'000u);
}

TEST(NoteStarts, TheGateSilencesQuietNotes) {
    std::vector<float> x(48000 * 2, 0.0f);
    add_pluck(x, 12000, 55.0, 0.3, 0.2);
    add_pluck(x, 60000, 73.4, 0.03, 0.2); // 20 dB under
    NoteStarts finder = NoteStarts::create(48000.0f, lookahead_48k);
    EXPECT_EQ(find_starts(finder, x).size(), 2u);
    finder.reset();
    finder.set_gate(-25.0f);
    EXPECT_EQ(find_starts(finder, x).size(), 1u);
}

} // namespace
} // namespace dsp::test
