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

#include "bass_riff.h"
#include "core/leveller.h"

namespace {

constexpr float sample_rate = 48000.0f;
constexpr double sample_rate_d = 48000.0;
constexpr double seconds = 10.0;

void run_leveller(benchmark::State& state, stavel::Segment segment, float measure_from_hz, bool by_frame = false) {
    static const stavel::bench::StereoSignal bass = stavel::bench::bass_riff(seconds, sample_rate_d);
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
