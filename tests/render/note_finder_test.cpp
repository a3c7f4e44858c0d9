// The whole-file note finder on generated bass lines with known note starts: precision and recall
// of the starts within ±20 ms for every way a note can begin, keys within a semitone, and no notes
// at all in silence, noise or hum.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "note_finder.h"
#include "note_scores.h"
#include "plucked_bass.h"

namespace {

using namespace stavel::test;
using stavel::notes::find_notes;
using stavel::notes::FoundNote;

struct LineCase {
    const char* name;
    BassStyle style;
    uint32_t sample_rate;
    double min_precision, min_recall;
};

BassStyle only(double after_rest, double same_pitch, double plucked, double hammer, double slide, double octave,
               double ghost, double bpm, uint32_t seed) {
    BassStyle s;
    s.after_rest = after_rest;
    s.same_pitch = same_pitch;
    s.plucked = plucked;
    s.hammer = hammer;
    s.slide = slide;
    s.octave = octave;
    s.ghost = ghost;
    s.bpm = bpm;
    s.seed = seed;
    s.seconds = 14.0;
    return s;
}

// What sampled and synthesised basses add to a line (see BassStyle).
BassStyle with_pre_noise(BassStyle s, double db) {
    s.pre_noise_db = db;
    return s;
}
BassStyle ringing_through(BassStyle s) {
    s.ring_through = true;
    return s;
}
BassStyle cut_by_sampler(BassStyle s) {
    s.sampler_cut = true;
    return s;
}
BassStyle with_swell(BassStyle s) {
    s.swell = true;
    return s;
}

class FindsNoteStarts : public ::testing::TestWithParam<LineCase> {};

TEST_P(FindsNoteStarts, WithinTwentyMilliseconds) {
    const LineCase& c = GetParam();
    const BassLine line = make_bass_line(c.style, c.sample_rate);
    const std::vector<FoundNote> found = find_notes(line.mono, c.sample_rate);

    std::vector<KeyedStart> truth, starts;
    for (const TrueNote& n : line.notes) truth.push_back({n.start_frame, n.key});
    for (const FoundNote& n : found) starts.push_back({n.start_frame, n.key});
    const OnsetScore s = score_onsets(truth, starts, uint64_t(0.020 * c.sample_rate));
    EXPECT_GE(s.precision(), c.min_precision) << s.matched << " of " << s.found << " found starts are true";
    EXPECT_GE(s.recall(), c.min_recall) << s.matched << " of " << s.truth << " true starts found";
    EXPECT_GE(double(s.key_right), 0.95 * double(s.matched)) << "keys off by more than a semitone";

    for (std::size_t i = 0; i < found.size(); ++i) { // in order, not overlapping, inside the file
        EXPECT_LT(found[i].start_frame, found[i].end_frame);
        EXPECT_LE(found[i].end_frame, line.mono.size());
        if (i + 1 < found.size()) { EXPECT_LE(found[i].end_frame, found[i + 1].start_frame); }
    }
}

// Each line leans on one way a note begins (weights: after a rest, same pitch, plucked change,
// hammer-on/pull-off, slide, octave jump, ghost); then the mixed lines, and lines with what makes
// starts hard to place on sampled and synthesised basses: finger noise 25 dB under the note for
// 35 ms before each attack (a start there is early), re-plucks and ghost notes over a string still
// ringing at the same key (the level hardly rises), re-plucks and ghost notes for which a sampler
// releases the ringing note (the level falls and holds, with hardly a new transient), and a filter
// envelope whose swell 45 ms after each attack is no new note.
INSTANTIATE_TEST_SUITE_P(
    GeneratedBassLines, FindsNoteStarts,
    ::testing::Values(
        LineCase{"afterRests", only(1, 0, 0, 0, 0, 0, 0, 110, 1), 48000, 0.95, 0.95},
        LineCase{"samePitchReattacks", only(0.2, 1, 0, 0, 0, 0, 0, 125, 2), 48000, 0.9, 0.9},
        LineCase{"pluckedChanges", only(0.2, 0, 1, 0, 0, 0, 0, 100, 3), 48000, 0.9, 0.9},
        LineCase{"hammerOnsAndPullOffs", only(0.2, 0, 0.3, 1, 0, 0, 0, 95, 4), 48000, 0.9, 0.85},
        LineCase{"slideEnds", only(0.2, 0, 0.5, 0, 1, 0, 0, 90, 5), 48000, 0.9, 0.9},
        LineCase{"octaveJumps", only(0.2, 0, 0.3, 0, 0, 1, 0, 135, 6), 48000, 0.9, 0.9},
        LineCase{"ghostNotes", only(0.3, 0, 1, 0, 0, 0, 0.8, 120, 7), 48000, 0.9, 0.85},
        LineCase{"mixedAt90", only(1, 1, 1, 1, 0.5, 0.6, 0.6, 90, 8), 48000, 0.9, 0.85},
        LineCase{"mixedAt140", only(1, 1, 1, 1, 0.5, 0.6, 0.6, 140, 9), 48000, 0.9, 0.85},
        LineCase{"mixedAt44k1", only(1, 1, 1, 1, 0.5, 0.6, 0.6, 118, 10), 44100, 0.9, 0.85},
        LineCase{"fingerNoiseBeforeAttacks", with_pre_noise(only(1, 0.5, 1, 0, 0, 0.3, 0.3, 110, 11), -25), 48000, 0.95,
                 0.95},
        LineCase{"reattacksUnderRingingNotes", ringing_through(only(0.2, 1, 0.2, 0, 0, 0, 1, 125, 12)), 48000, 0.95,
                 0.9},
        LineCase{"repluckedBySamplerCuts", cut_by_sampler(only(0.3, 1, 1, 0, 0, 0, 0.5, 118, 15)), 48000, 0.95, 0.85},
        LineCase{"synthFilterSwell", with_swell(only(0.5, 0.5, 1, 0, 0, 0.3, 0, 125, 23)), 48000, 0.95, 0.95}),
    [](const auto& test) { return std::string(test.param.name); });

// Signals with no note in them: no start, whatever their level.
TEST(NoteFinder, FindsNothingInSilenceNoiseOrHum) {
    const uint32_t rate = 48000;
    const auto seconds = std::size_t(4 * rate);
    std::mt19937 rng(3);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    const double pi = std::numbers::pi;

    std::vector<std::pair<const char*, std::vector<float>>> signals;
    signals.emplace_back("digital silence", std::vector<float>(seconds, 0.0f));
    std::vector<float> noise(seconds), quiet_noise(seconds), hum(seconds), buzzing_hum(seconds), broken(seconds, 0.0f);
    for (std::size_t i = 0; i < seconds; ++i) {
        const double t = double(i) / rate;
        noise[i] = 0.25f * gauss(rng);
        quiet_noise[i] = 0.0003f * gauss(rng);
        hum[i] = float(0.5 * std::sin(2 * pi * 50 * t));
        // Mains hum with its harmonics, as through a bad cable, over a little noise.
        buzzing_hum[i] = float(0.2 * std::sin(2 * pi * 50 * t) + 0.1 * std::sin(2 * pi * 100 * t) +
                               0.05 * std::sin(2 * pi * 150 * t)) +
                         0.002f * gauss(rng);
        if (i % 997 == 0) broken[i] = (i / 997) % 2 ? std::nanf("") : 1e30f; // non-finite and absurd samples alone
    }
    signals.emplace_back("white noise", noise);
    signals.emplace_back("noise at -70 dB", quiet_noise);
    signals.emplace_back("50 Hz hum", hum);
    signals.emplace_back("hum with harmonics", buzzing_hum);
    signals.emplace_back("NaN and 1e30 samples in silence", broken);
    for (const auto& [name, signal] : signals) EXPECT_TRUE(find_notes(signal, rate).empty()) << name;
}

// The frequency of a MIDI key (A4 = 69 = 440 Hz).
double key_hz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

// The hand-built voices' waveform: six harmonics falling as 1/h, `cycles` periods in.
double six_harmonics(double cycles) {
    double v = 0.0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2.0 * std::numbers::pi * h * cycles) / h;
    return v;
}

// A faint noise floor under a hand-built signal, as every recording has.
void add_noise_floor(std::vector<float>& signal, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (float& v : signal) v += 1e-4f * gauss(rng);
}

// Exactly the notes played: each found within `tolerance_s` of its start (seconds) and on its key.
template <typename Key>
void expect_notes_at(const std::vector<FoundNote>& found, const std::vector<std::pair<double, Key>>& played,
                     uint32_t rate, double tolerance_s) {
    ASSERT_EQ(found.size(), played.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_NEAR(double(found[i].start_frame) / rate, played[i].first, tolerance_s) << "note " << i;
        EXPECT_EQ(found[i].key, int(played[i].second)) << "note " << i;
    }
}

// A ghost note alone after a rest, 29 dB under the notes around it: further under its neighbours
// than a decaying tail's flux may be, but rising out of quiet, so a note; the tails of the loud
// notes before and after it give none.
TEST(NoteFinder, FindsAGhostNoteAfterARestFarUnderItsNeighbours) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(3.2 * rate), 0.0f);
    const auto note = [&](double start, double seconds, double hz, double amp) { // plucked: 20 dB a second
        const auto first = std::size_t(start * rate);
        for (std::size_t i = 0; i < std::size_t(seconds * rate); ++i) {
            const double t = double(i) / rate;
            const double envelope = std::min(1.0, t / 0.002) * std::pow(10.0, -t) * std::min(1.0, (seconds - t) / 0.01);
            const double v = six_harmonics(hz * t);
            signal[first + i] += float(amp * envelope * v);
        }
    };
    const double loud = 0.4;
    const std::vector<std::pair<double, int>> truth = {{0.3, 33}, {0.8, 38}, {1.5, 33}, {2.0, 40}, {2.5, 33}};
    for (const auto& [start, key] : truth)
        note(start, start == 1.5 ? 0.25 : 0.4, key_hz(key), start == 1.5 ? loud * std::pow(10.0, -29.0 / 20.0) : loud);
    add_noise_floor(signal, 5);

    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, truth, rate, 0.02);
}

// A synth replaying a held note's key: the old voice is released (40 dB in 15 ms) as the new one
// fades in from 24 dB under its level over 40 ms, so the level dips under both notes for a moment.
// Two ghost notes so, 29 dB under the loud notes around them (further than a tail's flux may be),
// replaying a quieter held note: each is a note where its voice begins.
TEST(NoteFinder, FindsGhostNotesWhereASynthReplaysTheKey) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(2.6 * rate), 0.0f);
    const auto voice = [&](double start, double stop, int key, double db, double fade_in) {
        const double hz = key_hz(key), amp = 0.4 * std::pow(10.0, db / 20.0);
        const double release = 0.015;
        for (auto i = std::size_t(start * rate); i < std::size_t((stop + release) * rate); ++i) {
            const double t = double(i) / rate - start;
            const double in = t < fade_in ? std::pow(10.0, -24.0 / 20.0 * (1.0 - t / fade_in)) : 1.0;
            const double out = t > stop - start ? std::pow(10.0, -40.0 / 20.0 * (t - (stop - start)) / release) : 1.0;
            const double v = six_harmonics(hz * t);
            signal[i] += float(amp * in * out * v);
        }
    };
    voice(0.3, 0.6, 40, 0.0, 0.002);
    voice(0.8, 1.3, 36, -13.0, 0.002);
    voice(1.3, 1.416, 36, -29.0, 0.04);
    voice(1.416, 1.7, 36, -29.0, 0.04);
    voice(2.0, 2.4, 40, 0.0, 0.002);
    add_noise_floor(signal, 6);

    const std::vector<std::pair<double, int>> truth = {{0.3, 40}, {0.8, 36}, {1.3, 36}, {1.416, 36}, {2.0, 40}};
    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, truth, rate, 0.02);
}

// A sampler replaying the key that is ringing: the old voice released (40 dB in 20 ms) as the new
// one starts at a new phase of the same waveform, at the same level. Neither the level nor the
// spectrum changes; only the waveform stops repeating itself from one period to the next. Three
// ghost notes so, 29 dB under the loud notes around them, then a re-pluck at the loud level: each
// is a note where its voice begins.
TEST(NoteFinder, FindsReplaysOfTheRingingKeyAtTheSameLevel) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(2.4 * rate), 0.0f);
    const auto voice = [&](double start, double stop, int key, double db, double phase) {
        const double hz = key_hz(key), amp = 0.4 * std::pow(10.0, db / 20.0);
        const double release = 0.02;
        for (auto i = std::size_t(start * rate); i < std::size_t((stop + release) * rate); ++i) {
            const double t = double(i) / rate - start;
            const double in = std::min(1.0, t / 0.002);
            const double out = t > stop - start ? std::pow(10.0, -40.0 / 20.0 * (t - (stop - start)) / release) : 1.0;
            const double v = six_harmonics(hz * t + phase);
            signal[i] += float(amp * in * out * v);
        }
    };
    const std::vector<std::pair<double, int>> truth = {{0.3, 40},  {0.7, 36},  {0.82, 36}, {0.94, 36},
                                                       {1.06, 36}, {1.45, 36}, {1.9, 40}};
    voice(0.3, 0.6, 40, 0.0, 0.0);
    voice(0.7, 0.82, 36, -29.0, 0.0);
    voice(0.82, 0.94, 36, -29.0, 0.3);
    voice(0.94, 1.06, 36, -29.0, 0.55);
    voice(1.06, 1.45, 36, -3.0, 0.2);
    voice(1.45, 1.75, 36, -3.0, 0.7);
    voice(1.9, 2.2, 40, 0.0, 0.0);
    add_noise_floor(signal, 7);

    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, truth, rate, 0.02);
}

// A sampler cutting a low ringing note for a ghost note at its key: the waveform carries on, only
// its level drops (within 5 ms, to 26 dB under where the note began) and holds. The notes' periods
// (20-24 ms) are longer than the whole band's level window, and their harmonics peak once a period,
// so that level flickers by 6 dB before the cut; each ghost is still a note where the level falls.
TEST(NoteFinder, FindsGhostNotesWhereASamplerCutsALowRingingNote) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(3.4 * rate), 0.0f);
    const auto note = [&](double start, double cut, double stop, int key) { // plucked: 20 dB a second
        const double hz = key_hz(key), ghost_db = -26.0;
        for (auto i = std::size_t(start * rate); i < std::size_t((stop + 0.01) * rate); ++i) {
            const double t = double(i) / rate - start, since_cut = t - (cut - start);
            double db = -20.0 * t;
            if (since_cut > 0.0)
                db =
                    ghost_db - 20.0 * since_cut + std::max(0.0, db - ghost_db) * std::max(0.0, 1.0 - since_cut / 0.005);
            if (t > stop - start) db -= 4000.0 * (t - (stop - start)); // released: 40 dB in 10 ms
            double v = 0.0;
            for (int h = 1; h <= 8; ++h) v += std::cos(2.0 * std::numbers::pi * hz * h * t) / h;
            signal[i] += float(0.3 * std::min(1.0, t / 0.002) * std::pow(10.0, db / 20.0) * v);
        }
    };
    note(0.3, 0.75, 0.9, 28);
    note(1.1, 1.6, 1.75, 31);
    note(1.95, 2.45, 2.6, 30);
    note(2.8, 3.2, 3.2, 35);
    add_noise_floor(signal, 8);

    const std::vector<std::pair<double, int>> truth = {{0.3, 28},  {0.75, 28}, {1.1, 31}, {1.6, 31},
                                                       {1.95, 30}, {2.45, 30}, {2.8, 35}};
    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, truth, rate, 0.02);
}

// Slides on a synth whose pitch keeps wandering a little (a slow vibrato of ±0.11 semitone, as a
// chorus or a fretless player's finger gives): each glide of 60 ms arrives at its note, and the note
// begins there (within 10 ms), not where the wandering pitch happens to come close to its mean. The
// last glide falls an octave: a slide, which reads the pitches on the way, not the pitch
// estimator's octave error.
TEST(NoteFinder, PlacesSlideEndsWhereAWanderingPitchArrives) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(3.0 * rate), 0.0f);
    // Plucked at 0.3 s on key 40; glides arrive at 0.9 s (key 45), 1.5 s (key 43) and 2.1 s (key 31);
    // released at 2.6 s.
    const std::vector<std::pair<double, double>> arrivals = {{0.3, 40.0}, {0.9, 45.0}, {1.5, 43.0}, {2.1, 31.0}};
    double phase = 0.0;
    for (std::size_t i = std::size_t(0.3 * rate); i < std::size_t(2.6 * rate); ++i) {
        const double t = double(i) / rate;
        double key = arrivals[0].second;
        for (std::size_t a = 1; a < arrivals.size(); ++a) {
            const double glide = std::clamp((t - (arrivals[a].first - 0.06)) / 0.06, 0.0, 1.0);
            key += glide * (arrivals[a].second - arrivals[a - 1].second);
        }
        key += 0.11 * std::cos(2.0 * std::numbers::pi * 5.0 * t); // at its widest where each glide arrives
        phase += key_hz(key) / rate;
        const double envelope = std::min(1.0, (t - 0.3) / 0.002) * std::min(1.0, (2.6 - t) / 0.01);
        const double v = six_harmonics(phase);
        signal[i] = float(0.3 * envelope * v);
    }
    add_noise_floor(signal, 8);

    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, arrivals, rate, 0.01);
}

// Legato changes where the new note fades in over the old one's release (a soft attack, as on a
// fretless or a synth bass): for a few hops the pitch track reads neither note, and settles on the
// new one only once the old has died away. Each note begins where its voice begins, not where its
// pitch has settled some 35 ms later.
TEST(NoteFinder, PlacesLegatoChangesOverAReleaseWhereTheNewVoiceBegins) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(2.6 * rate), 0.0f);
    // Voices on keys 40, 45 and 40 again, each released with a 120 ms decay as the next fades in over 60 ms.
    const std::vector<std::pair<double, double>> starts = {{0.3, 40.0}, {0.9, 45.0}, {1.5, 40.0}};
    const double end_s = 2.2;
    for (std::size_t v = 0; v < starts.size(); ++v) {
        const double begin = starts[v].first, release = v + 1 < starts.size() ? starts[v + 1].first : end_s;
        const double hz = key_hz(starts[v].second);
        const double fade_in_s = v == 0 ? 0.002 : 0.06;
        for (std::size_t i = std::size_t(begin * rate); i < signal.size(); ++i) {
            const double t = double(i) / rate;
            const double fade_in = std::min(1.0, (t - begin) / fade_in_s);
            const double fade_out = t < release ? 1.0 : std::exp(-(t - release) / 0.12 * 4.6);
            if (fade_out < 1e-4) break;
            const double s = six_harmonics(hz * (t - begin));
            signal[i] += float(0.3 * fade_in * fade_out * s);
        }
    }
    add_noise_floor(signal, 9);

    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, starts, rate, 0.02);
}

// Notes after rests, each led by 30 ms of pick noise 25 dB under it: loud notes and ghost notes 18
// dB under them. The noise rises out of silence as a note would, but what follows it within 40 ms
// is far louder: it is the attack's noise, and the note begins at the attack.
TEST(NoteFinder, PlacesNotesLedByPickNoiseAtTheirAttacks) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(3.0 * rate), 0.0f);
    std::mt19937 rng(4);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    const auto note = [&](double start, double seconds, int key, double db) { // plucked: 20 dB a second
        const double hz = key_hz(key), amp = 0.3 * std::pow(10.0, db / 20.0);
        for (auto i = std::size_t((start - 0.03) * rate); i < std::size_t(start * rate); ++i) {
            const double t = double(i) / rate - (start - 0.03);
            signal[i] += float(amp * std::pow(10.0, -25.0 / 20.0) * std::min(1.0, t / 0.003) * double(gauss(rng)));
        }
        for (auto i = std::size_t(start * rate); i < std::size_t((start + seconds) * rate); ++i) {
            const double t = double(i) / rate - start;
            const double envelope = std::min(1.0, t / 0.002) * std::pow(10.0, -t) * std::min(1.0, (seconds - t) / 0.01);
            const double v = six_harmonics(hz * t);
            signal[i] += float(amp * envelope * v);
        }
    };
    const std::vector<std::pair<double, int>> truth = {{0.3, 40}, {0.8, 43}, {1.2, 38},
                                                       {1.7, 38}, {2.1, 45}, {2.6, 40}};
    for (std::size_t i = 0; i < truth.size(); ++i)
        note(truth[i].first, i % 2 ? 0.2 : 0.3, truth[i].second, i % 2 ? -18.0 : 0.0);
    add_noise_floor(signal, 10);

    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, truth, rate, 0.02);
}

// Notes whose pitch jumps by 3 semitones as they are released (20 and 15 dB over 30 ms), as a bend
// let go on a fading voice does: the spectrum changes as at an attack, but the level falls. The
// first is followed 27 ms later by a note plucked 10 dB under it, which begins at its pluck, not
// at the jump; the last fades into silence and gives no note.
TEST(NoteFinder, StartsNoNoteWhereAReleasedNoteBends) {
    const uint32_t rate = 48000;
    std::vector<float> signal(std::size_t(2.0 * rate), 0.0f);
    const auto note = [&](double start, double stop, double end, int key, double db, double bend, double fade_db) {
        const double hz = key_hz(key);
        double phase = 0.0;
        for (auto i = std::size_t(start * rate); i < std::size_t((end + 0.005) * rate); ++i) {
            const double t = double(i) / rate - start, released = std::max(0.0, t - (stop - start));
            const double cut = std::max(0.0, t - (end - start)) * 8000.0; // 40 dB in 5 ms
            const double level = db - 20.0 * t - fade_db * std::min(1.0, released / 0.03) - cut;
            phase += hz * std::pow(2.0, (released > 0.0 ? bend : 0.0) / 12.0) / rate;
            const double v = six_harmonics(phase);
            signal[i] += float(0.3 * std::min(1.0, t / 0.002) * std::pow(10.0, level / 20.0) * v);
        }
    };
    note(0.3, 0.9, 0.927, 47, 0.0, -3.0, 20.0);
    note(0.927, 1.4, 1.43, 43, -10.0, 3.0, 15.0);
    add_noise_floor(signal, 11);

    const std::vector<std::pair<double, int>> truth = {{0.3, 47}, {0.927, 43}};
    const std::vector<FoundNote> found = find_notes(signal, rate);
    expect_notes_at(found, truth, rate, 0.02);
}

TEST(NoteFinder, FindsNothingInAnEmptySignal) { EXPECT_TRUE(find_notes({}, 48000).empty()); }

} // namespace
