// The note at the end of a slide: a plucked tone whose pitch glides over 60 ms to a new note and
// holds there begins a note where the glide arrives; a vibrato, a slow drift or the glide's own
// start begins none.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "finder_fixture.h"

namespace dsp::test {
namespace {

constexpr double rate = 48000.0;
constexpr std::size_t pluck_at = 12000;     // 250 ms
constexpr std::size_t glide_samples = 2880; // 60 ms

double key_hz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

// One plucked note whose key follows `key_at(seconds after the pluck)`: harmonics of the moving
// fundamental, decaying slowly as a bass string held by the fretting hand does.
std::vector<float> bent_note(const std::function<double(double)>& key_at, double amplitude = 0.4) {
    std::vector<float> x(std::size_t(rate * 2.0), 0.0f);
    double phase = 0.0;
    for (std::size_t n = pluck_at; n < x.size(); ++n) {
        const double t = double(n - pluck_at) / rate;
        phase += 2.0 * std::numbers::pi * key_hz(key_at(t)) / rate;
        const double env = amplitude * std::exp(-t / 1.2) * std::min(1.0, t / 0.001);
        double s = 0.0;
        for (int h = 1; h <= 6; ++h) s += std::sin(double(h) * phase + 0.4 * h) * std::exp(-t * 0.8 * h) / h;
        x[n] = float(env * s);
    }
    return x;
}

// The key of a note that glides from `from` to `to` over 60 ms from `glide_at`.
std::function<double(double)> sliding(double from, double to, std::size_t glide_at = 36000) {
    const double begin = double(glide_at - pluck_at) / rate, length = double(glide_samples) / rate;
    return [=](double t) { return from + (to - from) * std::clamp((t - begin) / length, 0.0, 1.0); };
}

TEST(SlideEnds, ANoteBeginsWhereTheGlideArrives) {
    struct Case {
        const char* name;
        double from, to;
        std::size_t glide_at = 36000; // 750 ms
    };
    const Case cases[] = {
        {"up a fourth", 33.0, 38.0},
        {"down a minor third", 40.0, 37.0},
        {"up a fifth from the low E", 28.0, 35.0},
        {"down a whole tone", 45.0, 43.0},
        {"up a semitone and a half", 36.0, 37.5},
        // In a fast line the glide begins soon after the pluck: no held run before it.
        {"up a fourth 30 ms after the pluck", 33.0, 38.0, 13440},
        {"down a fifth 30 ms after the pluck", 43.0, 36.0, 13440},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> found = find_starts(bent_note(sliding(c.from, c.to, c.glide_at)));
        if (found.size() != 2u) {
            ADD_FAILURE() << c.name << ": " << found.size() << " starts";
            continue;
        }
        EXPECT_NEAR(double(found[0]), double(pluck_at), 3 * 48.0) << c.name;
        EXPECT_NEAR(double(found[1]), double(c.glide_at + glide_samples), 5 * 48.0) << c.name;
    }
}

// A slide from a note 18 dB under the loud one before it (its end over 20 dB under) is a quiet
// note, not a tail.
TEST(SlideEnds, ASlideFromAQuietNoteBeginsOneToo) {
    std::vector<float> x = bent_note(sliding(33.0, 38.0), 0.4 * std::pow(10.0, -18.0 / 20.0));
    add_pluck(x, 2400, 73.4, 0.4, 0.04);
    const std::vector<uint64_t> found = find_starts(x);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NEAR(double(found[1]), double(pluck_at), 3 * 48.0);
    EXPECT_NEAR(double(found[2]), double(36000 + glide_samples), 5 * 48.0);
}

TEST(SlideEnds, AVibratoADriftOrAGlideTooSmallBeginsNothing) {
    struct Case {
        const char* name;
        std::function<double(double)> key_at;
    };
    const Case cases[] = {
        {"vibrato of half a semitone",
         [](double t) { return 38.0 + 0.5 * std::sin(2.0 * std::numbers::pi * 5.5 * t); }},
        {"a drift of a semitone over 400 ms", [](double t) { return 38.0 + std::clamp((t - 0.3) / 0.4, 0.0, 1.0); }},
        {"a bend of a fraction of a semitone", sliding(38.0, 38.6)},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> found = find_starts(bent_note(c.key_at));
        if (found.size() != 1u) {
            ADD_FAILURE() << c.name << ": " << found.size() << " starts";
            continue;
        }
        EXPECT_NEAR(double(found[0]), double(pluck_at), 3 * 48.0) << c.name;
    }
}

} // namespace
} // namespace dsp::test
