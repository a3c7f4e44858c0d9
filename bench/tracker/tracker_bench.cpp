// Speed of the pitch tracker: `process_block` on a held bass note, as a multiple of real time, and the
// YIN difference function and estimate against their direct reference, in one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/tracker.h"
#include "dsp/yin.h"
#include "yin_reference.h"

namespace {

// One second of a steady 55 Hz bass tone with a strong second harmonic; a whole number of
// cycles, so it loops without a click.
std::vector<float> held_bass(float sample_rate_hz) {
    const std::size_t n = static_cast<std::size_t>(sample_rate_hz);
    const double amps[] = {0.15, 0.3, 0.15, 0.08, 0.05, 0.03};
    const double rate = sample_rate_hz;
    std::vector<float> out(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (int h = 0; h < 6; ++h)
            s += amps[h] * std::sin(2.0 * std::numbers::pi * 55.0 * (h + 1) * static_cast<double>(i) / rate + 0.3 * h);
        out[i] = static_cast<float>(s);
    }
    return out;
}

void process_held_bass(benchmark::State& state, float sample_rate_hz, float amplitude) {
    std::vector<float> second = held_bass(sample_rate_hz);
    for (float& x : second) x *= amplitude;
    auto tracker = dsp::PitchTracker::create(sample_rate_hz, dsp::TrackerConfig{});
    tracker.set_settings(-42.0f, dsp::Source::Audio);
    for (float x : second) tracker.process(x); // onset handled, note held
    const dsp::NoteState expected = amplitude > 0.0f ? dsp::NoteState::Tracking : dsp::NoteState::Idle;
    if (tracker.state() != expected) state.SkipWithError("tracker not in the expected state");

    // In blocks of 64 samples, as the engine drives it.
    constexpr std::size_t block = 64;
    bool new_note[block];
    int notes = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < second.size(); at += block) {
            const std::size_t n = std::min(block, second.size() - at);
            tracker.process_block(second.data() + at, static_cast<uint32_t>(n), new_note);
            for (std::size_t i = 0; i < n; ++i) notes += new_note[i] ? 1 : 0;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(notes);
    if (notes != 0) state.SkipWithError("a held note began again");
    // One second of audio per iteration: the rate is the multiple of real time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The hot case: a held note, so every 5 ms hop runs the YIN estimate.
void BM_ProcessHeldBass(benchmark::State& state) { process_held_bass(state, static_cast<float>(state.range(0)), 1.0f); }
BENCHMARK(BM_ProcessHeldBass)->Arg(48000)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);

// Floor: silence, gate closed, no analysis; filters, envelope and decimation only.
void BM_ProcessSilence(benchmark::State& state) { process_held_bass(state, 48000.0f, 0.0f); }
BENCHMARK(BM_ProcessSilence)->Unit(benchmark::kMicrosecond);

// The analysis window at 48 kHz (Fe 6000 Hz, L 200, N 403) on the same tone.
struct Window48k {
    static constexpr std::size_t longest_lag = 200;
    static constexpr std::size_t size = 2 * longest_lag + 3;
    static constexpr std::size_t integration = size - longest_lag - 1;
    std::vector<float> x;
    Window48k() {
        const std::vector<float> tone = held_bass(6000.0f);
        x.assign(tone.begin(), tone.begin() + size);
    }
};

// Every lag 1..L+1, as the direct sum over k would compute it.
void BM_DifferenceFast(benchmark::State& state) {
    Window48k w;
    std::vector<float> d(Window48k::longest_lag + 1);
    for (auto _ : state) {
        dsp::yin_difference(w.x.data(), Window48k::integration, 1, d.size(), d.data());
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DifferenceFast);

void BM_DifferenceReference(benchmark::State& state) {
    Window48k w;
    std::vector<float> d(Window48k::longest_lag + 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = dsp::test::reference::difference(w.x.data(), Window48k::integration, i + 1);
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DifferenceReference);

// One hop's estimate: the tracker's (lazy, stops after the first period) and the direct one.
void BM_EstimatePitch(benchmark::State& state) {
    Window48k w;
    std::vector<float> lags(Window48k::longest_lag + 4);
    for (auto _ : state) {
        auto est = dsp::estimate_pitch(w.x, lags, 6000.0f, 30.0f, 500.0f);
        benchmark::DoNotOptimize(est);
    }
}
BENCHMARK(BM_EstimatePitch);

void BM_EstimatePitchReference(benchmark::State& state) {
    Window48k w;
    for (auto _ : state) {
        auto est = dsp::test::reference::yin(w.x, Window48k::longest_lag + 4, 6000.0f, 30.0f, 500.0f);
        benchmark::DoNotOptimize(est);
    }
}
BENCHMARK(BM_EstimatePitchReference);

} // namespace

BENCHMARK_MAIN();
