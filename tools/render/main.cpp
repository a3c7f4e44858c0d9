// stavel-render: levels audio files offline with the Stavel plug-in.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "part_report.h"
#include "progress_bar.h"
#include "terminal.h"

using namespace stavel::render;

namespace {

void print_result(const CommandLine& cl, const RenderResult& r) {
    const RenderOptions& o = cl.render;
    if (r.notes_found)
        std::printf("%s: %zu notes found in the whole file; parts start at them through the MIDI note input\n",
                    o.input.c_str(), *r.notes_found);
    const bool engine_ran = r.levelled || o.report_csv || o.report_json || o.chart_svg;
    if (engine_ran) {
        std::printf("%s -> %s: %u Hz, %s, %s, %s, latency %u samples compensated%s\n", o.input.c_str(),
                    r.levelled ? o.output.c_str() : "(no output file)", r.sample_rate,
                    r.channels == 1 ? "mono" : "stereo", format_clock(double(r.frames) / r.sample_rate).c_str(),
                    sample_format_name(r.format), r.latency_samples,
                    r.plugin_path ? (" (through " + *r.plugin_path + ")").c_str() : "");
        if (!cl.quiet) std::fputs(report_table(r).c_str(), stdout);
        std::fputs(report_summary(r).c_str(), stdout);
        if (r.plugin_path && r.differing_samples == 0)
            std::printf("the .clap's output is bit-identical to the built-in plug-in's\n");
    }
    if (r.levelled) std::printf("levelled file: %s\n", o.output.c_str());
    else std::printf("nothing levelled: no output file was given\n");
    if (o.write_midi) std::printf("MIDI file: %s (%.6g BPM)\n", o.write_midi->c_str(), r.tempo_bpm);
    if (o.report_csv) std::printf("report (CSV): %s\n", o.report_csv->c_str());
    if (o.report_json) std::printf("report (JSON): %s\n", o.report_json->c_str());
    if (o.chart_svg) std::printf("chart: %s\n", o.chart_svg->c_str());
    for (const std::string& w : r.warnings) std::fprintf(stderr, "stavel-render: warning: %s\n", w.c_str());
}

} // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    try {
        cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "stavel-render: %s\n(stavel-render --help lists the options)\n", e.what());
        return 2;
    }
    if (cl.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("stavel-render %s\n", STAVEL_VERSION);
        return 0;
    }
    try {
        std::unique_ptr<ProgressBar> bar;
        const bool show = !cl.quiet && stderr_is_terminal();
        RenderResult result = render_file(cl.render, [&](uint64_t done, uint64_t total, uint32_t rate) {
            if (!bar) bar = std::make_unique<ProgressBar>(show && double(total) >= progress_min_seconds * rate, rate);
            bar->update(done, total);
        });
        bar.reset();
        print_result(cl, result);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stavel-render: error: %s\n", e.what());
        return 1;
    }
    return 0;
}
