// Levelling a stereo 48 kHz file with stavel-render's code path, against the engine alone on the
// same samples and the file reading and writing alone. Each reports "x_realtime": seconds of audio
// per second of (CPU) time. The share of a render spent outside the engine is
// 1 - x_render / x_engine; the file I/O share is x_render / x_file.
//
// The clip: one minute of a bass line with switch-ups (a new note every 250 ms, harmonic tones,
// levels changing every four beats), written once as a 24-bit WAV in the temporary folder. The
// cost per second of audio is constant, so an hour takes sixty times as long; for a measurement on
// a real hour, see `scripts/make_example.py --hour` and time stavel-render on bass_line_hour.wav.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <variant>
#include <vector>

#include "audio_file.h"
#include "core/leveller.h"
#include "render_job.h"

namespace {

namespace fs = std::filesystem;
using stavel::render::SampleFormat;

constexpr uint32_t rate = 48000;
constexpr double clip_seconds = 60.0;

struct Clip {
    fs::path path;
    std::vector<float> interleaved; // as read back from the file
};

const Clip& clip() {
    static const Clip c = [] {
        Clip made;
        made.path = fs::temp_directory_path() / "stavel-render-bench-in.wav";
        const auto frames = std::size_t(clip_seconds * rate);
        const auto note = std::size_t(0.25 * rate);
        const double notes_hz[] = {41.2, 41.2, 55.0, 49.0, 61.7, 41.2, 73.4, 65.4};
        const double bar_levels[] = {0.25, 0.5, 0.12, 0.35, 0.6, 0.2};
        std::vector<float> data(frames * 2);
        for (std::size_t n = 0; n < frames; ++n) {
            const std::size_t k = n / note;
            const double t = double(n % note) / rate;
            const double ph = 2.0 * std::numbers::pi * notes_hz[k % 8] * t;
            const double level = bar_levels[(k / 16) % 6];
            const double tone =
                std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.33 * std::sin(3 * ph) + 0.25 * std::sin(4 * ph);
            data[2 * n] = float(level * std::exp(-3.0 * t) * tone);
            data[2 * n + 1] = float(level * std::exp(-3.0 * t) * (tone + 0.05 * std::sin(7 * ph)));
        }
        stavel::render::AudioWriter writer(made.path.string(), 2, rate, SampleFormat::Int24);
        writer.write(data.data(), frames);
        writer.commit();
        stavel::render::AudioReader reader(made.path.string());
        made.interleaved.resize(frames * 2);
        reader.read(made.interleaved.data(), frames);
        return made;
    }();
    return c;
}

const fs::path out_path = fs::temp_directory_path() / "stavel-render-bench-out.wav";

// The whole tool path: read, the plug-in through its CLAP calls in 10 ms blocks, the part report,
// latency compensation, write.
void BM_RenderFile(benchmark::State& state) {
    stavel::render::RenderOptions o;
    o.input = clip().path.string();
    o.output = out_path.string();
    o.settings = {{"segment", "Notes"}};
    std::size_t parts = 0;
    for (auto _ : state) parts = stavel::render::render_file(o).parts.size();
    state.counters["x_realtime"] = benchmark::Counter(clip_seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["parts"] = double(parts);
    fs::remove(out_path);
}

// The engine alone over the same samples, with the same settings and the same lookahead flush.
void BM_EngineAlone(benchmark::State& state) {
    const std::vector<float>& in = clip().interleaved;
    stavel::Settings settings;
    settings.segment = stavel::Segment::Notes;
    for (auto _ : state) {
        stavel::LevellerOrError made = stavel::Leveller::create(float(rate), 2);
        stavel::Leveller& engine = std::get<stavel::Leveller>(made);
        engine.apply_settings(settings);
        engine.reset();
        const std::size_t frames = in.size() / 2 + engine.latency_samples();
        for (std::size_t n = 0; n < frames; ++n) {
            const bool inside = 2 * n < in.size();
            const stavel::StereoFrame out =
                engine.process_frame(inside ? in[2 * n] : 0.0f, inside ? in[2 * n + 1] : 0.0f);
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(clip_seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Reading and writing the file in the renderer's block size, with nothing in between.
void BM_FileReadWriteAlone(benchmark::State& state) {
    const auto chunk = uint64_t(state.range(0));
    std::vector<float> block(chunk * 2);
    for (auto _ : state) {
        stavel::render::AudioReader reader(clip().path.string());
        stavel::render::AudioWriter writer(out_path.string(), 2, rate, SampleFormat::Int24);
        while (const uint64_t got = reader.read(block.data(), chunk)) writer.write(block.data(), got);
        writer.commit();
    }
    state.counters["x_realtime"] = benchmark::Counter(clip_seconds, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove(out_path);
}

BENCHMARK(BM_RenderFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FileReadWriteAlone)->Arg(480)->Arg(16384)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
