#include "command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugin_session.h"

namespace stavel::render {

namespace {

double parse_tempo(const std::string& text) {
    char* end = nullptr;
    const double bpm = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(bpm) || bpm <= 0.0 || bpm > 999.0)
        throw UsageError("--tempo takes beats per minute above 0 and up to 999, not '" + text + "'");
    return bpm;
}

SampleFormat parse_format(const std::string& text) {
    if (text == "16") return SampleFormat::Int16;
    if (text == "24") return SampleFormat::Int24;
    if (text == "32") return SampleFormat::Int32;
    if (text == "float" || text == "32f") return SampleFormat::Float32;
    throw UsageError("--format takes 16, 24, 32 or float, not '" + text + "'");
}

// --detect unless the command line chooses the parts itself; --write-midi needs the found notes.
void choose_parts(RenderOptions& options, bool realtime) {
    bool parts_chosen = options.midi_path || options.tempo_bpm;
    for (const auto& [id, text] : options.settings) parts_chosen = parts_chosen || id == "source" || id == "segment";
    if (options.detect && realtime) throw UsageError("--detect and --realtime exclude each other");
    if (options.write_midi && realtime)
        throw UsageError("--write-midi writes the notes --detect finds: leave out --realtime");
    if ((options.detect || options.write_midi) && options.midi_path)
        throw UsageError("--detect levels at the notes it finds: leave out --midi");
    if (options.detect || options.write_midi) {
        for (const auto& [id, text] : options.settings)
            if (id == "source" || id == "segment")
                throw UsageError("--detect levels at the notes it finds: leave out --set " + id + "=" + text);
        options.detect = true;
        return;
    }
    // Whatever the input is (a file, standard input, a pipe), the same parts: an input read once
    // is copied, so it can be read twice.
    options.detect = !parts_chosen && !realtime;
}

unsigned parse_jobs(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 256)
        throw UsageError("-j takes a number of files at once, 1 to 256, not '" + text + "'");
    return unsigned(n);
}

} // namespace

std::string usage_text() {
    return "usage: stavel-render [options] INPUT [OUTPUT]\n"
           "       stavel-render [options] -o DIR INPUT...\n"
           "\n"
           "Levels every note or switch-up of a bass recording to one loudness with a single gain each,\n"
           "with the Stavel plug-in's own engine. Reads WAV, FLAC, AIFF (and what else libsndfile reads),\n"
           "mono or stereo at the file's own rate; writes .wav (RF64 past 4 GiB), .w64, .flac, .aif or\n"
           ".aiff, lined up sample for sample with the input (the plug-in's lookahead is compensated).\n"
           "INPUT '-' reads standard input; OUTPUT '-' writes WAV to standard output. Standard input,\n"
           "a FIFO or a pipe (<(...)) is read once into an unnamed temporary file in TMPDIR, removed\n"
           "however the run ends, so every mode works on it as on a file.\n"
           "\n"
           "By default (--detect) the notes are first found in the whole file, looking ahead and back,\n"
           "and every note gets its own part from its first sample, through the plug-in's MIDI note\n"
           "input. --midi, --tempo, --set source=... or --set segment=... choose the parts yourself;\n"
           "--realtime renders exactly what the plug-in does by itself in a DAW. Without OUTPUT only the\n"
           "MIDI file and reports asked for are written.\n"
           "\n"
           "options:\n"
           "  --detect            find the notes in the whole file and level at them (the default when\n"
           "                      none of --midi, --tempo, --set source=, --set segment= is given)\n"
           "  --realtime          the plug-in's own real-time path: parts where its tracker finds them\n"
           "  --write-midi FILE.mid  write the notes found as a Standard MIDI File (at --tempo or 120\n"
           "                      BPM, velocity from each note's level), for the plug-in's note input\n"
           "  --set ID=TEXT       set a parameter as a host would type it; repeatable, e.g.\n"
           "                      --set target=-16 --set segment=Notes --set source=MIDI\n" +
           parameter_help() +
           "  --midi FILE.mid     note input from a Standard MIDI File (format 0 or 1, up to 64 MB)\n"
           "  --tempo BPM         grid tempo (default: the MIDI file's first tempo, else 120)\n"
           "  --playing           the host plays from beat 0 at the start of the file, so grid lines\n"
           "                      fall on the beats; without it the grid runs free, as in a stopped host\n"
           "  --format 16|24|32|float  output samples (default: the input's, FLAC 24-bit); 16 is TPDF-dithered\n"
           "  --report-csv FILE   write the part report as CSV ('-': standard output)\n"
           "  --report-json FILE  write the part report as JSON ('-': standard output)\n"
           "  --chart FILE.svg    draw every part before (bar) and after (mark) levelling\n"
           "  --plugin FILE.clap  render through this CLAP plug-in file, as a DAW would; the report\n"
           "                      comes from the built-in engine run beside it (a bare name is ./NAME)\n"
           "  -o, --output-dir DIR  level every INPUT into DIR under its own name\n"
           "  -j N                level N files at once with -o (default: one per core)\n"
           "  -n, --no-clobber    never replace an existing file\n"
           "  -q, --quiet         print nothing but warnings and errors\n"
           "  --                  ends the options: every later argument is a file\n"
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "\n"
           "outputs: the levelled file, reports, chart and MIDI file are written to a hidden file beside\n"
           "their destination and all put in place together, only when every one is ready; an\n"
           "interrupted or failed run leaves every existing file as it was (a stopped batch names the\n"
           "files it had already replaced). A hidden file left by a killed run is removed by the next\n"
           "run to the same output. An existing file is replaced as cp does, unless -n is given, it\n"
           "belongs to another user or it is write-protected: the new file keeps its mode, its group\n"
           "(where you may give it) and its extended attributes (those the new file cannot take are\n"
           "named in a warning); a file with other hard links is instead written in place, through\n"
           "the same inode, once the new content is complete, so every link shows it. With -n the new\n"
           "name is created exclusively. A symlink is followed and stays. Devices, FIFOs and\n"
           "terminals (/dev/null, /dev/stdout) are written to, never replaced; only a sink such as\n"
           "/dev/null takes two outputs: standard output ('-', /dev/stdout, /proc/self/fd/1) takes\n"
           "one, whatever it is named. No output may be the input, --midi, --plugin or another\n"
           "output, and no report, chart or MIDI file may replace an audio file or take an audio\n"
           "file's name.\n"
           "\n"
           "exit status: 0 done, 1 a file could not be read or written or the run failed, 2 a usage\n"
           "error, 130/143/129 interrupted by SIGINT/SIGTERM/SIGHUP.\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> files;
    bool realtime = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        std::string value;
        bool has_value = false;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_value = true;
            }
        } else if (arg.size() > 2 && (arg[1] == 'j' || arg[1] == 'o')) { // -j4, -oDIR
            value = arg.substr(2);
            arg = arg.substr(0, 2);
            has_value = true;
        }
        const auto take_value = [&]() -> std::string {
            if (has_value) return value;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "-q" || arg == "--quiet") {
            cl.quiet = true;
        } else if (arg == "-n" || arg == "--no-clobber") {
            cl.render.rules.no_clobber = true;
        } else if (arg == "-o" || arg == "--output-dir") {
            cl.output_dir = take_value();
        } else if (arg == "-j" || arg == "--jobs") {
            cl.jobs = parse_jobs(take_value());
        } else if (arg == "--playing") {
            cl.render.playing = true;
        } else if (arg == "--set") {
            const std::string setting = take_value();
            const std::size_t eq = setting.find('=');
            if (eq == std::string::npos || eq == 0)
                throw UsageError("--set takes ID=TEXT, for example --set target=-16, not '" + setting + "'");
            cl.render.settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
        } else if (arg == "--midi") {
            cl.render.midi_path = take_value();
        } else if (arg == "--tempo") {
            cl.render.tempo_bpm = parse_tempo(take_value());
        } else if (arg == "--format") {
            cl.render.format = parse_format(take_value());
        } else if (arg == "--report-csv") {
            cl.render.report_csv = take_value();
        } else if (arg == "--report-json") {
            cl.render.report_json = take_value();
        } else if (arg == "--chart") {
            cl.render.chart_svg = take_value();
        } else if (arg == "--detect") {
            cl.render.detect = true;
        } else if (arg == "--realtime") {
            realtime = true;
        } else if (arg == "--write-midi") {
            cl.render.write_midi = take_value();
        } else if (arg == "--plugin") {
            cl.render.plugin_path = take_value();
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    if (cl.help || cl.version) return cl;
    choose_parts(cl.render, realtime);
    // The written file's loudness shows in the summary line, the reports and the chart; a quiet
    // run without them shows it nowhere.
    cl.render.measure_output = !cl.quiet || cl.render.report_csv || cl.render.report_json || cl.render.chart_svg;
    if (cl.output_dir) {
        if (files.empty()) throw UsageError("-o DIR levels the input files given after it: give at least one");
        const std::pair<const char*, bool> one_file_options[] = {{"--report-csv", bool(cl.render.report_csv)},
                                                                 {"--report-json", bool(cl.render.report_json)},
                                                                 {"--chart", bool(cl.render.chart_svg)},
                                                                 {"--midi", bool(cl.render.midi_path)},
                                                                 {"--write-midi", bool(cl.render.write_midi)}};
        for (const auto& [name, given] : one_file_options)
            if (given) throw UsageError(std::string(name) + " belongs to one file: it cannot be used with -o DIR");
        if (std::count(files.begin(), files.end(), std::string("-")))
            throw UsageError("standard input ('-') has no name to write under in -o DIR");
        cl.batch_inputs = files;
        return cl;
    }
    if (cl.jobs) throw UsageError("-j sets how many files are levelled at once with -o DIR");
    const bool other_outputs =
        cl.render.write_midi || cl.render.report_csv || cl.render.report_json || cl.render.chart_svg;
    if (files.size() == 1 && !other_outputs)
        throw UsageError("give one input file and one output file (or -o DIR and input files; or, to write no audio, "
                         "--write-midi or a report)");
    if (files.empty() || files.size() > 2)
        throw UsageError("give one input file and one output file (or -o DIR and input files)");
    cl.render.input = files[0];
    if (files.size() == 2) cl.render.output = files[1];
    return cl;
}

} // namespace stavel::render
