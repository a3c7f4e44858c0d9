// stavel-render: levels audio files offline with the Stavel plug-in.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "interrupt.h"
#include "output_file.h"
#include "output_set.h"
#include "part_report.h"
#include "progress_bar.h"
#include "terminal.h"

using namespace stavel::render;

namespace {

void print_warnings(const std::string& prefix, const RenderResult& r) {
    for (const std::string& w : r.warnings)
        std::fprintf(stderr, "stavel-render: %swarning: %s\n", prefix.c_str(), w.c_str());
}

void print_result(const CommandLine& cl, const RenderResult& r) {
    const RenderOptions& o = cl.render;
    // Warnings come before the test for `quiet`, so they are shown in quiet mode too.
    print_warnings("", r);
    if (cl.quiet) return;
    // With a file going to standard output, the words go to standard error.
    bool stdout_taken = false;
    for (const NamedPath& p : output_paths(o)) stdout_taken = stdout_taken || is_standard_output(p.path);
    FILE* talk = stdout_taken ? stderr : stdout;
    if (r.notes_found)
        std::fprintf(talk, "%s: %zu notes found in the whole file; parts start at them through the MIDI note input\n",
                     o.input.c_str(), *r.notes_found);
    if (r.levelled || o.report_csv || o.report_json || o.chart_svg) { // the engine ran
        // The strings built inside the call live until the whole statement ends, which keeps their
        // c_str() pointers valid for fprintf.
        std::fprintf(talk, "%s -> %s: %u Hz, %s, %s, %s, latency %u samples compensated%s\n", o.input.c_str(),
                     r.levelled ? o.output.c_str() : "(no output file)", r.sample_rate,
                     r.channels == 1 ? "mono" : "stereo", format_clock(double(r.frames) / r.sample_rate).c_str(),
                     sample_format_name(r.format), r.latency_samples,
                     r.plugin_path ? (" (through " + *r.plugin_path + ")").c_str() : "");
        if (cl.list_parts) std::fputs(report_table(r).c_str(), talk);
        std::fputs(report_summary(r).c_str(), talk);
        // The comparison is mentioned only when a .clap was used and not one sample differed.
        if (r.plugin_path && r.differing_samples == 0)
            std::fprintf(talk, "the .clap's output is bit-identical to the built-in plug-in's\n");
    }
    if (r.levelled) std::fprintf(talk, "levelled file: %s\n", o.output.c_str());
    else std::fprintf(talk, "nothing levelled: no output file was given\n");
    if (o.write_midi) std::fprintf(talk, "MIDI file: %s (%.6g BPM)\n", o.write_midi->c_str(), r.tempo_bpm);
    if (o.report_csv) std::fprintf(talk, "report (CSV): %s\n", o.report_csv->c_str());
    if (o.report_json) std::fprintf(talk, "report (JSON): %s\n", o.report_json->c_str());
    if (o.chart_svg) std::fprintf(talk, "chart: %s\n", o.chart_svg->c_str());
}

int render_one(const CommandLine& cl) {
    std::unique_ptr<ProgressBar> bar;
    const bool show = !cl.quiet && stderr_is_terminal();
    RenderResult result = render_file(cl.render, [&](uint64_t done, uint64_t total, uint32_t rate) {
        // The bar is made on the first call because the length and the rate are not known earlier.
        // It is shown only for input of at least progress_min_seconds: the limit is turned into
        // frames by multiplying with the rate.
        if (!bar) bar = std::make_unique<ProgressBar>(show && double(total) >= progress_min_seconds * rate, rate);
        bar->update(done, total);
    });
    // Ends the bar before the results are printed, so that the two do not mix on the terminal.
    // Does nothing if the callback was never called.
    bar.reset();
    print_result(cl, result);
    return exit_done;
}

// Two inputs of one name would be levelled into one file: the message names both.
void refuse_one_output_for_two(const std::vector<RenderOptions>& jobs, const RenderOptions& next) {
    for (const RenderOptions& earlier : jobs) {
        if (earlier.output != next.output) continue;
        if (earlier.input == next.input)
            throw UsageError("'" + next.input + "' is given twice: it would be levelled into '" + next.output +
                             "' twice; nothing was written");
        throw UsageError("'" + earlier.input + "' and '" + next.input + "' would both be levelled into '" +
                         next.output + "' (-o keeps each file's name): rename one or level them into different " +
                         "folders; nothing was written");
    }
}

// Every input into the output folder under its own name, several at once; one line per file.
int render_batch(const CommandLine& cl) {
    namespace fs = std::filesystem;
    // main calls this function only when output_dir is set, so it can be dereferenced without a
    // test.
    const std::string& dir = *cl.output_dir;
    // With an error code, the filesystem calls report a failed lookup as false instead of
    // throwing, and the message below is used.
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw RenderError("cannot write into '" + dir +
                          "': " + (fs::exists(dir, ec) ? "it is not a directory" : "no such directory"));
    std::vector<RenderOptions> jobs;
    std::vector<NamedPath> inputs, outputs;
    for (const std::string& input : cl.batch_inputs) {
        RenderOptions o = cl.render;
        o.input = input;
        // Only the last part of the input's path is kept: with the folder "out", both "a/take.wav"
        // and "b/take.wav" become "out/take.wav", which the next call refuses.
        o.output = (fs::path(dir) / fs::path(input).filename()).string();
        refuse_one_output_for_two(jobs, o);
        for (const NamedPath& p : input_paths(o)) inputs.push_back(p);
        for (const NamedPath& p : output_paths(o)) outputs.push_back(p);
        jobs.push_back(std::move(o));
    }
    // Looks at the paths of all jobs together, before a thread starts, so that a clash is found
    // before any file is rendered.
    check_distinct_files(inputs, outputs);

    std::mutex print;
    // `next` is the index of the first job not yet taken, shared by all workers.
    std::atomic<std::size_t> next{0}, failed{0};
    // Guarded by `print` while workers run. An exception that left a pool thread's function would
    // end the process, so it is kept here and thrown again on the calling thread.
    std::exception_ptr stopped; // an interrupt or a usage error ends the whole batch
    const auto work = [&] {
        // fetch_add gives each index to one worker only. Indexes past the end simply end the loop,
        // so it does no harm that `next` grows beyond jobs.size().
        for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            const RenderOptions& o = jobs[i];
            try {
                const RenderResult r = render_file(o);
                // Taken after the rendering, so files are rendered in parallel, and held to the
                // end of the block, so one file's warnings, line and table stay together.
                const std::lock_guard<std::mutex> lock(print);
                print_warnings(o.input + ": ", r);
                if (!cl.quiet)
                    std::printf("%s -> %s: %s, %zu parts, spread %s -> %s\n", o.input.c_str(), o.output.c_str(),
                                format_clock(double(r.frames) / r.sample_rate).c_str(), r.parts.size(),
                                spread_text(r.spread.before).c_str(), spread_text(r.spread.after).c_str());
                if (cl.list_parts) std::fputs(report_table(r).c_str(), stdout);
            } catch (const UsageError&) { // the same mistake in every file: stop all, as for one file
                const std::lock_guard<std::mutex> lock(print);
                // Only the first exception is kept; later ones from other workers are let go.
                if (!stopped) stopped = std::current_exception();
                // Leaves no job to take. Workers in the middle of a file finish it and then find
                // the list used up.
                next.store(jobs.size());
                return;
            } catch (const Interrupted&) {
                // `next` needs no change here: the noted signal stays set, so the other workers
                // meet it at their own next check. This handler must stand before the one for
                // std::exception, which would count the stop as a failed file.
                const std::lock_guard<std::mutex> lock(print);
                if (!stopped) stopped = std::current_exception();
                return;
            } catch (const std::exception& e) {
                // Any other error costs only this file; the worker goes on with the next one.
                failed.fetch_add(1);
                const std::lock_guard<std::mutex> lock(print);
                std::fprintf(stderr, "stavel-render: %s: error: %s\n", o.input.c_str(), e.what());
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; at least one thread is needed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // A `jobs` of 0 means one thread per core, and there are never more threads than files: 3
    // files on 8 cores get 3.
    const std::size_t threads = std::min<std::size_t>(cl.jobs ? cl.jobs : cores, jobs.size());
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 3 threads are 2 in the pool and this
    // one.
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    // The workers use this function's locals by reference, so all must have ended before it
    // returns. After the joins, `stopped` can be read without the lock.
    for (std::thread& t : pool) t.join();
    // Leaves before the closing line, so a stopped batch prints no total; main turns the exception
    // into the message and exit status.
    if (stopped) std::rethrow_exception(stopped);
    const std::size_t bad = failed.load();
    if (!cl.quiet)
        std::printf("levelled %zu of %zu files into %s%s\n", jobs.size() - bad, jobs.size(), dir.c_str(),
                    bad ? (", " + std::to_string(bad) + " failed").c_str() : "");
    // One failed file is enough for the failure status, even when the others were levelled.
    return bad ? exit_failed : exit_done;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before any thread is started and any file is opened, so that a signal during the work
    // is noted rather than ending the process at once.
    catch_interrupts();
    CommandLine cl;
    try {
        cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "stavel-render: %s\n(stavel-render --help lists the options)\n", e.what());
        return exit_usage;
    }
    // Help and version end the program before any input is touched; with both given, help wins.
    if (cl.help) {
        std::fputs(usage_text().c_str(), stdout);
        return exit_done;
    }
    if (cl.version) {
        std::printf("stavel-render %s\n", STAVEL_VERSION);
        return exit_done;
    }
    try {
        // An output folder chooses the batch, even for a single input.
        return cl.output_dir ? render_batch(cl) : render_one(cl);
    } catch (const Interrupted& e) {
        std::fprintf(stderr, "stavel-render: %s; %s\n", e.what(), placed_files_summary().c_str());
        // Interrupted is a RenderError, so its handler comes before the general one to keep its
        // own status: SIGINT is 2, which gives 128 + 2 = 130.
        return e.exit_status();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "stavel-render: %s\n(stavel-render --help lists the options)\n", e.what());
        return exit_usage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stavel-render: error: %s\n", e.what());
        return exit_failed;
    }
}
