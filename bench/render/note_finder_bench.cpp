// The whole-file note finder over one hour of stereo 48 kHz audio, and the whole
// `stavel-render --detect` path (analysis pass, then levelling at the found notes) over a one-hour
// file. Each reports "x_realtime": seconds of audio per second of CPU time.
//
// The audio: one minute of a generated plucked bass line (every way a note begins, 112 BPM), sixty
// times over. The finder gets it in 64 Ki-frame chunks as the mean of the two channels, as the
// renderer feeds it; the render reads it from a 16-bit WAV in the temporary folder (about 690 MB,
// written once per run and removed at the end).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "audio_file.h"
#include "note_finder.h"
#include "plucked_bass.h"
#include "render_job.h"

namespace {

namespace fs = std::filesystem;
using stavel::render::SampleFormat;

constexpr uint32_t rate = 48000;
constexpr int minutes = 60;

const std::vector<float>& minute_stereo() {
    static const std::vector<float> data = [] {
        stavel::test::BassStyle style;
        style.seconds = 60.0;
        style.bpm = 112.0;
        style.seed = 5;
        const stavel::test::BassLine line = stavel::test::make_bass_line(style, rate);
        std::vector<float> out;
        out.reserve(line.mono.size() * 2);
        for (float v : line.mono) {
            out.push_back(v);
            out.push_back(0.8f * v);
        }
        return out;
    }();
    return data;
}

void BM_NoteFinderOneHourStereo(benchmark::State& state) {
    const std::vector<float>& minute = minute_stereo();
    const std::size_t frames = minute.size() / 2, chunk = 65536;
    std::vector<float> mono(chunk);
    std::size_t notes = 0;
    for (auto _ : state) {
        stavel::notes::NoteFinder finder(rate);
        for (int m = 0; m < minutes; ++m)
            for (std::size_t at = 0; at < frames; at += chunk) {
                const std::size_t n = std::min(chunk, frames - at);
                for (std::size_t i = 0; i < n; ++i) mono[i] = (minute[2 * (at + i)] + minute[2 * (at + i) + 1]) * 0.5f;
                finder.add(std::span<const float>(mono.data(), n));
            }
        notes = finder.finish().size();
    }
    state.counters["x_realtime"] = benchmark::Counter(60.0 * minutes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["notes"] = double(notes);
}

fs::path hour_file() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "stavel-note-finder-bench-hour.wav";
        stavel::render::AudioWriter writer(p.string(), 2, rate, SampleFormat::Int16);
        for (int m = 0; m < minutes; ++m) writer.write(minute_stereo().data(), minute_stereo().size() / 2);
        writer.commit();
        return p;
    }();
    return path;
}

// `stavel-render --detect in.wav out.wav` on the hour, and the plug-in's real-time path on it
// (`--realtime`) for comparison.
void BM_RenderOneHour(benchmark::State& state) {
    stavel::render::RenderOptions o;
    o.input = hour_file().string();
    o.output = (fs::temp_directory_path() / "stavel-note-finder-bench-out.wav").string();
    o.detect = state.range(0) == 1;
    std::size_t parts = 0;
    for (auto _ : state) parts = stavel::render::render_file(o).parts.size();
    state.SetLabel(o.detect ? "--detect" : "--realtime");
    state.counters["x_realtime"] = benchmark::Counter(60.0 * minutes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["parts"] = double(parts);
    fs::remove(o.output);
}

BENCHMARK(BM_NoteFinderOneHourStereo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RenderOneHour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(fs::temp_directory_path() / "stavel-note-finder-bench-hour.wav", ec);
    return 0;
}
