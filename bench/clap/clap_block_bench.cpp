// Cost of each 64-frame block through the plug-in's CLAP process call, as a host's audio thread
// sees it: 10 s of a stereo 48 kHz bass line (a new note every 250 ms), parts at notes found in
// the audio (or, with --grid, on the grid's eighths at 120 bpm). Prints, per plug-in, the median,
// p99.9 and largest block time and the throughput as a multiple of real time.
//
//   clap_block_bench [plugin.clap [baseline.clap]] [--rounds N] [--worst N] [--grid]
//
// --worst N lists each plug-in's N costliest blocks (least of rounds) with the time of their
// first frame, to find what makes them costly.
//
// With two plug-ins the rounds alternate between them (so machine load falls on both alike) and
// the outputs of the first round are compared sample for sample.
//
// On a shared machine a block now and then loses the processor (an interrupt, another process),
// which has nothing to do with its own work. So the figures are given twice: over every block of
// every round, and over each block's least time across the rounds (the work the block itself
// costs, since each round processes the same blocks). The first block after activation, which
// meets every buffer and code path for the first time, is shown on its own and left out there.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bass_riff.h"
#include "framework/host_id.h"
#include "hosting/host.h"

namespace {

using clapfw::hosting::Host;
using clapfw::hosting::InputEventList;
using clapfw::hosting::LoadedModule;
using clapfw::hosting::OutputEventList;
using clapfw::hosting::PluginHandle;

constexpr double rate = 48000.0;
constexpr uint32_t block_frames = 64;
constexpr double seconds = 10.0;
constexpr char plugin_id[] = "com.ferrowick.stavel";

using Stereo = stavel::bench::StereoSignal;

struct Subject {
    std::string path;
    std::unique_ptr<LoadedModule> module;
    std::vector<double> block_us; // every block of every round
    std::vector<double> least_us; // each block's least time over the rounds
    std::vector<double> round_seconds;
    Stereo first_output;
};

bool set_text(const PluginHandle& handle, const char* id, const char* text, InputEventList& events) {
    const auto* params = handle.extension<clap::PluginParams>(clap::ext_params);
    double value = 0.0;
    const uint32_t host_id = clapfw::host_id_of(id);
    if (!params || !params->text_to_value(handle.plugin(), host_id, text, &value)) return false;
    events.add(clapfw::hosting::param_value_event(0, host_id, value));
    return true;
}

// One pass over the clip in 64-frame blocks on a fresh instance; block times appended.
bool run_round(Subject& s, const Stereo& input, bool keep_output, bool grid) {
    Host host;
    PluginHandle handle(s.module->entry(), host, plugin_id);
    if (!handle || !handle.activate(rate, 1, block_frames) || !handle.start_processing()) return false;
    InputEventList first_events;
    if (!set_text(handle, "segment", grid ? "Grid" : "Notes", first_events) ||
        !set_text(handle, "source", "Audio", first_events) || (grid && !set_text(handle, "grid", "1/8", first_events)))
        return false;
    const InputEventList no_events;
    OutputEventList sink;

    Stereo buffer = input;
    float* channels[2];
    clap::AudioBuffer audio{channels, nullptr, 2, 0, 0};
    clap::Process p{};
    p.steady_time = -1;
    p.audio_inputs = &audio;
    p.audio_outputs = &audio;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.out_events = sink.clap_events();

    const std::size_t frames = input.left.size();
    const std::size_t first_block = s.block_us.size();
    double total = 0.0;
    host.in_audio_thread = true;
    for (std::size_t at = 0; at + block_frames <= frames; at += block_frames) {
        channels[0] = buffer.left.data() + at;
        channels[1] = buffer.right.data() + at;
        p.frames_count = block_frames;
        p.in_events = (at == 0 ? first_events : no_events).clap_events();
        const auto t0 = std::chrono::steady_clock::now();
        handle.plugin()->process(handle.plugin(), &p);
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        s.block_us.push_back(us);
        total += us;
    }
    host.in_audio_thread = false;
    s.round_seconds.push_back(total * 1e-6);
    const std::size_t blocks = s.block_us.size() - first_block;
    if (first_block == 0) s.least_us.assign(s.block_us.begin(), s.block_us.end());
    for (std::size_t b = 0; b < blocks && b < s.least_us.size(); ++b)
        s.least_us[b] = std::min(s.least_us[b], s.block_us[first_block + b]);
    if (keep_output) s.first_output = std::move(buffer);
    return true;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(
        std::min<double>(q * static_cast<double>(v.size()), static_cast<double>(v.size() - 1)));
    return v[i];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    int rounds = 5;
    int worst = 0;
    bool grid = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--worst") == 0 && i + 1 < argc) worst = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--grid") == 0) grid = true;
        else paths.emplace_back(argv[i]);
    }
    if (paths.empty()) paths.emplace_back(STAVEL_CLAP_PATH);
    if (paths.size() > 2) {
        std::fprintf(stderr,
                     "usage: clap_block_bench [plugin.clap [baseline.clap]] [--rounds N] [--worst N] [--grid]\n");
        return 2;
    }

    std::vector<Subject> subjects(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        subjects[i].path = paths[i];
        subjects[i].module = std::make_unique<LoadedModule>(paths[i]);
        if (!subjects[i].module->entry()) {
            std::fprintf(stderr, "cannot load %s: %s\n", paths[i].c_str(), subjects[i].module->error().c_str());
            return 1;
        }
    }

    const Stereo input = stavel::bench::bass_riff(seconds, rate);
    for (int r = 0; r < rounds; ++r) {
        for (Subject& s : subjects) {
            if (!run_round(s, input, r == 0, grid)) {
                std::fprintf(stderr, "%s: could not set up or drive the plug-in\n", s.path.c_str());
                return 1;
            }
        }
    }

    std::printf("%d rounds of %.0f s stereo at %.0f Hz in %u-frame blocks, parts %s\n", rounds, seconds, rate,
                block_frames, grid ? "on the grid" : "at notes from audio");
    std::printf("%-10s %-16s %10s %10s %10s %10s %12s\n", "plug-in", "blocks", "median us", "p99.9 us", "max us",
                "max/med", "x_realtime");
    const char* names[] = {"current", "baseline"};
    struct Figures {
        double median, p999, max;
    };
    const auto figures_of = [](const std::vector<double>& us) {
        return Figures{quantile(us, 0.5), quantile(us, 0.999), *std::max_element(us.begin(), us.end())};
    };
    std::vector<Figures> every, least;
    std::vector<double> speeds;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const Subject& s = subjects[i];
        // The median round, so one disturbed round does not decide the figure.
        const double speed = seconds / quantile(s.round_seconds, 0.5);
        every.push_back(figures_of(s.block_us));
        least.push_back(figures_of(std::vector<double>(s.least_us.begin() + 1, s.least_us.end())));
        speeds.push_back(speed);
        for (const auto& [label, f] :
             {std::pair{"every block", every.back()}, std::pair{"least of rounds", least.back()}})
            std::printf("%-10s %-16s %10.3f %10.3f %10.3f %10.1f %12.0f\n", names[i], label, f.median, f.p999, f.max,
                        f.max / f.median, speed);
        std::printf("%-10s %-16s %10.3f us, least of rounds (left out of the line above)\n", names[i], "first block",
                    s.least_us.front());
        std::vector<std::size_t> order(s.least_us.size() - 1);
        for (std::size_t b = 0; b < order.size(); ++b) order[b] = b + 1;
        const auto shown = std::min<std::size_t>(static_cast<std::size_t>(worst), order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                          [&](std::size_t a, std::size_t b) { return s.least_us[a] > s.least_us[b]; });
        for (std::size_t k = 0; k < shown; ++k)
            std::printf("%-10s   block %6zu at %8.4f s: %7.3f us\n", names[i], order[k],
                        static_cast<double>(order[k] * block_frames) / rate, s.least_us[order[k]]);
    }
    if (subjects.size() == 2) {
        for (const auto& [label, f] : {std::pair{"every block", &every}, std::pair{"least of rounds", &least}})
            std::printf("current / baseline, %s: throughput %.2fx, median block %.2fx faster, p99.9 %.2fx, max %.2fx\n",
                        label, speeds[0] / speeds[1], (*f)[1].median / (*f)[0].median, (*f)[1].p999 / (*f)[0].p999,
                        (*f)[1].max / (*f)[0].max);
        const Stereo& a = subjects[0].first_output;
        const Stereo& b = subjects[1].first_output;
        std::size_t differing = 0;
        double largest = 0.0;
        for (std::size_t n = 0; n < a.left.size(); ++n) {
            for (const auto& [x, y] : {std::pair{a.left[n], b.left[n]}, std::pair{a.right[n], b.right[n]}}) {
                if (std::memcmp(&x, &y, sizeof x) != 0) {
                    ++differing;
                    largest = std::max(largest, std::fabs(double(x) - double(y)));
                }
            }
        }
        if (differing == 0) std::printf("output: bit-identical (%zu samples)\n", 2 * a.left.size());
        else
            std::printf("output: %zu of %zu samples differ, largest difference %.3g\n", differing, 2 * a.left.size(),
                        largest);
    }
    return 0;
}
