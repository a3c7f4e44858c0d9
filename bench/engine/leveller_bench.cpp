// Speed of the leveller over 10 s of a synthetic bass line at 48 kHz stereo: a new note every
// 250 ms, harmonic tones. The engine runs in blocks of 512 frames as a host drives it (settings
// and transport before each block); the *Frames variant calls process_frame frame by frame.
// Reported as multiples of real time ("x_realtime").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "core/leveller.h"

namespace {

constexpr float sample_rate = 48000.0f;
constexpr double sample_rate_d = 48000.0;
constexpr double seconds = 10.0;

struct BassLine {
    std::vector<float> left, right;
};

// Notes of a bass riff, each 250 ms with a short decay, fundamental plus four harmonics.
BassLine make_bass_line() {
    const double notes_hz[] = {41.2, 41.2, 55.0, 49.0, 61.7, 41.2, 73.4, 65.4};
    const size_t frames = static_cast<size_t>(seconds * sample_rate_d);
    const size_t note_frames = static_cast<size_t>(0.25 * sample_rate_d);
    BassLine b;
    b.left.resize(frames);
    b.right.resize(frames);
    for (size_t n = 0; n < frames; ++n) {
        const size_t k = n / note_frames;
        const double f = notes_hz[k % std::size(notes_hz)];
        const double t = static_cast<double>(n % note_frames) / sample_rate_d;
        const double ph = 2.0 * std::numbers::pi * f * t;
        const double env = std::exp(-3.0 * t) * (0.3 + 0.1 * static_cast<double>(k % 3));
        const double tone = std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.33 * std::sin(3 * ph) + 0.25 * std::sin(4 * ph) +
                            0.2 * std::sin(5 * ph);
        b.left[n] = static_cast<float>(env * tone);
        b.right[n] = static_cast<float>(env * (tone + 0.05 * std::sin(7 * ph)));
    }
    return b;
}

void run_leveller(benchmark::State& state, stavel::Segment segment, float measure_from_hz, bool by_frame = false) {
    static const BassLine bass = make_bass_line();
    stavel::LevellerOrError made = stavel::Leveller::create(sample_rate, 2);
    stavel::Leveller& engine = std::get<stavel::Leveller>(made);
    stavel::Settings settings;
    settings.segment = segment;
    settings.source = stavel::Source::Audio;
    settings.grid = stavel::Grid::Eighth;
    settings.measure_from = measure_from_hz;
    engine.apply_settings(settings);
    engine.reset();

    constexpr size_t block = 512;
    std::vector<float> left(block), right(block);
    uint64_t parts = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < bass.left.size(); at += block) {
            const size_t n = std::min(block, bass.left.size() - at);
            engine.apply_settings(settings);
            engine.set_transport(true, 120.0, false, 0.0);
            if (by_frame) {
                for (size_t i = 0; i < n; ++i) {
                    const stavel::StereoFrame out = engine.process_frame(bass.left[at + i], bass.right[at + i]);
                    benchmark::DoNotOptimize(out);
                }
            } else {
                std::copy_n(bass.left.begin() + static_cast<std::ptrdiff_t>(at), n, left.begin());
                std::copy_n(bass.right.begin() + static_cast<std::ptrdiff_t>(at), n, right.begin());
                engine.process_block(left.data(), right.data(), static_cast<uint32_t>(n));
                benchmark::DoNotOptimize(left.data());
                benchmark::DoNotOptimize(right.data());
            }
        }
        parts = engine.snapshot().part_count;
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["parts_in_history"] = static_cast<double>(parts);
}

// "Measure from" at 20 Hz (no measurement high-pass) and at 80 Hz (4th-order high-pass running).
void BM_LevellerNotesFromAudio(benchmark::State& state) { run_leveller(state, stavel::Segment::Notes, 20.0f); }
void BM_LevellerNotesFromAudioHighpass80(benchmark::State& state) {
    run_leveller(state, stavel::Segment::Notes, 80.0f);
}
void BM_LevellerGrid(benchmark::State& state) { run_leveller(state, stavel::Segment::Grid, 20.0f); }
void BM_LevellerNotesFromAudioFrames(benchmark::State& state) {
    run_leveller(state, stavel::Segment::Notes, 20.0f, true);
}

BENCHMARK(BM_LevellerNotesFromAudio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevellerNotesFromAudioHighpass80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevellerGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevellerNotesFromAudioFrames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
