// Speed of the note-start finder as a multiple of real time, mono, pushed in blocks of 64 samples
// as the engine pushes it: a busy bass line (every stage at work), steady noise (nothing found) and
// silence.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dsp/note_starts.h"
#include "plucked_bass.h"

namespace {

constexpr uint64_t lookahead_48k = 7900;

void run_finder(benchmark::State& state, const std::vector<float>& signal, float rate) {
    auto finder = dsp::NoteStarts::create(rate, uint64_t(double(lookahead_48k) * double(rate) / 48000.0));
    constexpr std::size_t block = 64;
    uint64_t starts = 0, start = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < signal.size(); at += block) {
            finder.push(signal.data() + at, uint32_t(std::min(block, signal.size() - at)));
            while (finder.take_start(start)) ++starts;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(starts);
    const double seconds = double(signal.size()) / double(rate);
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void bass_line(benchmark::State& state, uint32_t rate) {
    stavel::test::BassStyle style;
    style.seconds = 8.0;
    style.seed = 3;
    run_finder(state, stavel::test::make_bass_line(style, rate).mono, float(rate));
}

void steady_noise(benchmark::State& state) {
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<float> signal(48000 * 4);
    for (float& x : signal) x = noise(rng);
    run_finder(state, signal, 48000.0f);
}

void silence(benchmark::State& state) { run_finder(state, std::vector<float>(48000 * 4, 0.0f), 48000.0f); }

BENCHMARK_CAPTURE(bass_line, 48k, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bass_line, 96k, 96000)->Unit(benchmark::kMillisecond);
BENCHMARK(steady_noise)->Unit(benchmark::kMillisecond);
BENCHMARK(silence)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
