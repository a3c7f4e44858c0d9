/*
 * Turns the argument list into a CommandLine and holds the help text. One loop sorts the arguments
 * into options and file names; checks between options wait until it has ended, so their order on
 * the command line does not matter. Then the way the parts are chosen is settled, and last the
 * file names are fitted to a batch, when an output folder was given, or to one input with an
 * optional output. The first mistake found is thrown as a UsageError. Parsing opens no file, so a
 * name that does not exist passes here.
 */
#include "command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugin_session.h"
#include "text_wrap.h"

namespace stavel::render {

namespace {

double parse_tempo(const std::string& text) {
    char* end = nullptr;
    const double bpm = std::strtod(text.c_str(), &end);
    // The number must use up the whole text, so '120x' is refused. The isfinite() test is needed
    // for 'nan', which strtod accepts and which would slip through both range comparisons, as any
    // comparison with it is false.
    if (text.empty() || *end != '\0' || !std::isfinite(bpm) || bpm <= 0.0 || bpm > 999.0)
        throw UsageError("--tempo takes beats per minute above 0 and up to 999, not '" + text + "'");
    return bpm;
}

// The match is exact: '32' means integer samples, while '32f' and 'float' mean floating point.
// Whether the output's type can hold the format is not checked here.
SampleFormat parse_format(const std::string& text) {
    if (text == "16") return SampleFormat::Int16;
    if (text == "24") return SampleFormat::Int24;
    if (text == "32") return SampleFormat::Int32;
    if (text == "float" || text == "32f") return SampleFormat::Float32;
    throw UsageError("--format takes 16, 24, 32 or float, not '" + text + "'");
}

// --detect unless the command line chooses the parts itself; --write-midi needs the found notes.
void choose_parts(RenderOptions& options, bool realtime) {
    // What counts is that the options were given, not their values: --tempo 120 turns the default
    // detection off even though 120 is also the tempo used without it.
    bool parts_chosen = options.midi_path || options.tempo_bpm;
    for (const auto& [id, text] : options.settings) parts_chosen = parts_chosen || id == "source" || id == "segment";
    if (options.detect && realtime) throw UsageError("--detect and --realtime exclude each other");
    if (options.write_midi && realtime)
        throw UsageError("--write-midi writes the notes --detect finds: leave out --realtime");
    // --write-midi counts as --detect in this check and the next, since the notes it writes have
    // to be found first. --tempo is no conflict: next to either option it leaves detection on, and
    // the MIDI file is written at that tempo.
    if ((options.detect || options.write_midi) && options.midi_path)
        throw UsageError("--detect levels at the notes it finds: leave out --midi");
    if (options.detect || options.write_midi) {
        for (const auto& [id, text] : options.settings)
            if (id == "source" || id == "segment")
                throw UsageError("--detect levels at the notes it finds: leave out --set " + id + "=" + text);
        // Matters for --write-midi given alone, which switches detection on without --detect.
        options.detect = true;
        return;
    }
    // Whatever the input is (a file, standard input, a pipe), the same parts: an input read once
    // is copied, so it can be read twice.
    options.detect = !parts_chosen && !realtime;
}

// Base 10 is fixed, so '08' is 8 and not a broken octal number. A number too large for long comes
// back from strtol as the largest long and fails the upper limit like 257 does.
unsigned parse_jobs(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 256)
        throw UsageError("-j takes a number of files at once, 1 to 256, not '" + text + "'");
    return unsigned(n);
}

} // namespace

// Joins wrapped paragraphs and option lists. The parser below shares no table with this text, so
// an option that is added, renamed or given another default has to be changed in both places.
std::string usage_text() {
    std::string out = "usage: stavel-render [options] INPUT [OUTPUT]\n"
                      "       stavel-render [options] -o DIR INPUT...\n\n";
    out += wrap_words(
        "Levels every note or switch-up of a bass recording to one loudness, one gain each, with the Stavel "
        "plug-in's own engine. Reads WAV, FLAC, AIFF (and what else libsndfile reads), mono or stereo at the "
        "file's own rate; writes .wav (RF64 past 4 GiB), .w64, .flac, .aif or .aiff, lined up sample for sample "
        "with the input (the plug-in's lookahead is compensated). INPUT '-' reads standard input, OUTPUT '-' "
        "writes WAV to standard output. Standard input, a FIFO or a pipe (<(...)) is read once into an unnamed "
        "temporary file in TMPDIR, removed however the run ends, so every mode works on it as on a file.");
    out += "\n";
    out += wrap_words(
        "A plain run ('stavel-render in.wav out.wav', --detect) first finds the notes in the whole file, looking "
        "ahead and back, and levels every note as a part of its own from its first sample, through the "
        "plug-in's MIDI note input. --midi, --tempo, --set source=... or --set segment=... choose the parts "
        "yourself; --realtime renders exactly what the plug-in does by itself in a DAW. Without OUTPUT only the "
        "MIDI file and the reports asked for are written. It prints the settings, the number of parts and the "
        "spread of their loudness before and after levelling; -v lists every part.");
    out += "\noptions:\n";
    out += option_list({
        {"--detect", "find the notes in the whole file and level at them (the default when none of --midi, "
                     "--tempo, --set source=, --set segment=, --realtime is given)"},
        {"--realtime", "the plug-in on its own, as a DAW runs it: parts on its grid, or with --set "
                       "segment=Notes at the notes it finds in the audio as it plays"},
        {"--write-midi FILE.mid", "write the notes found as a Standard MIDI File (at --tempo or 120 BPM, "
                                  "velocity from each note's level), for the plug-in's note input"},
        {"--set ID=TEXT", "set a parameter as a host would take it (a unit's space and letter case may be left "
                          "out); repeatable, e.g. --set target=-16 --set amount=50% --set segment=notes. The "
                          "parameters, with what each takes and its default:"},
    });
    // The option list is split in two around this call, so that the parameters stand directly
    // under --set, whose text ends by announcing them.
    out += parameter_help();
    out += std::string(23, ' ') + wrap_words("(a plain run levels at the notes it finds: MIDI, Notes)", 23, 23);
    out += option_list({
        {"--midi FILE.mid", "note input from a Standard MIDI File (format 0 or 1, up to 64 MB)"},
        {"--tempo BPM", "grid tempo (default: the MIDI file's first tempo, else 120)"},
        {"--playing", "the host plays from beat 0 at the start of the file, so grid lines fall on the beats; "
                      "without it the grid runs free, as in a stopped host"},
        {"--format 16|24|32|float", "output samples (default: the input's, FLAC 24-bit); 16 is TPDF-dithered"},
        {"--report-csv FILE", "write the part report as CSV ('-': standard output)"},
        {"--report-json FILE", "write the part report as JSON ('-': standard output)"},
        {"--chart FILE.svg", "draw every part before (bar) and after (mark) levelling"},
        {"--plugin FILE.clap", "render through this CLAP plug-in file, as a DAW would; the report comes from "
                               "the built-in engine run beside it (a bare name is ./NAME)"},
        {"-o, --output-dir DIR", "level every INPUT into DIR under its own name"},
        {"-j N", "level N files at once with -o (default: one per core)"},
        {"-n, --no-clobber", "never replace an existing file"},
        {"-v, --parts", "also list every part: its start, loudness in, gain and loudness out"},
        {"-q, --quiet", "print nothing but warnings and errors"},
        {"--", "ends the options: every later argument is a file"},
        {"-h, --help", "show this help"},
        {"--version", "show the version"},
    });
    out += "\n";
    out += wrap_words(
        "outputs: the levelled file, reports, chart and MIDI file are written to a hidden file beside their "
        "destination and all put in place together, only when every one is ready; an interrupted or failed run "
        "leaves every existing file as it was (a stopped batch names the files it had already replaced). A "
        "hidden file left by a killed run is removed by the next run to the same output. An existing file is "
        "replaced as cp does, unless -n is given, it belongs to another user or it is write-protected: the new "
        "file keeps its mode, its group (where you may give it) and its extended attributes (those the new file "
        "cannot take are named in a warning); a file with other hard links is instead written in place, through "
        "the same inode, once the new content is complete, so every link shows it. With -n the new name is "
        "created exclusively. A symlink is followed and stays. Devices, FIFOs and terminals (/dev/null, "
        "/dev/stdout) are written to, never replaced; only a sink such as /dev/null takes two outputs: standard "
        "output ('-', /dev/stdout, /proc/self/fd/1) takes one, whatever it is named. No output may be the input, "
        "--midi, --plugin or another output, and no report, chart or MIDI file may replace an audio file or take "
        "an audio file's name.");
    out += "\n";
    // Broken by hand and not passed to wrap_words, like the usage lines at the top, so that the
    // line breaks and the indent stay as written.
    out += "exit status: 0 done, 1 a file could not be read or written or the run failed,\n"
           "  2 a usage error, 130/143/129 interrupted by SIGINT/SIGTERM/SIGHUP.\n";
    return out;
}

// Fills the result in three stages: the loop reads the arguments, choose_parts settles the mode,
// and the file names are checked against it. Options that take one value keep the last one given,
// while --set collects its settings in the order they came.
CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> files;
    bool realtime = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone '-' is a file name, standing for standard input or output, and an empty argument
        // is treated as a name too. Once '--' has been seen, a name such as '-take.wav' gets
        // through as a file.
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        std::string value;
        bool has_value = false;
        if (arg.rfind("--", 0) == 0) {
            // Long options are split at the first '=', so '--set=target=-16' becomes '--set' with
            // the value 'target=-16', which the --set branch then splits again.
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_value = true;
            }
        } else if (arg.size() > 2 && (arg[1] == 'j' || arg[1] == 'o')) { // -j4, -oDIR
            // -j and -o are the two short options that take a value attached. Others are not split
            // or bundled: '-qv' stays whole and ends as an unknown option.
            value = arg.substr(2);
            arg = arg.substr(0, 2);
            has_value = true;
        }
        // Gives the attached value if there is one, else moves the loop on to the next argument
        // and takes that, whatever it looks like. So '--report-csv -' means standard output and
        // not an input file. Call it once per option, as a second call could swallow the following
        // argument.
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
        } else if (arg == "-v" || arg == "--parts") {
            cl.list_parts = true;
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
            // Just the first '=' separates, so the text may contain more of them or be empty, but
            // the ID may not be empty. Whether such a parameter exists is not decided here.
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
    // Help and version need no files and skip the checks below. A bad option anywhere on the line
    // is still refused, as the loop has run to its end by now.
    if (cl.help || cl.version) return cl;
    // Like the other checks between options, this one comes after the loop, when both flags have
    // their final values.
    if (cl.quiet && cl.list_parts) throw UsageError("-q prints no parts and -v prints them all: give one of them");
    choose_parts(cl.render, realtime);
    // The written file's loudness shows in the summary line, the reports and the chart; a quiet
    // run without them shows it nowhere.
    cl.render.measure_output = !cl.quiet || cl.render.report_csv || cl.render.report_json || cl.render.chart_svg;
    if (cl.output_dir) {
        if (files.empty()) throw UsageError("-o DIR levels the input files given after it: give at least one");
        // Each of these names a single file, which several inputs would have to share. Options
        // such as --tempo, --format and --set are left out of the list because they apply to each
        // input alike.
        const std::pair<const char*, bool> one_file_options[] = {{"--report-csv", bool(cl.render.report_csv)},
                                                                 {"--report-json", bool(cl.render.report_json)},
                                                                 {"--chart", bool(cl.render.chart_svg)},
                                                                 {"--midi", bool(cl.render.midi_path)},
                                                                 {"--write-midi", bool(cl.render.write_midi)}};
        for (const auto& [name, given] : one_file_options)
            if (given) throw UsageError(std::string(name) + " belongs to one file: it cannot be used with -o DIR");
        // Outputs in a batch are named after their inputs, and standard input offers no name. One
        // '-' among many files is enough to refuse the whole batch before any work starts.
        if (std::count(files.begin(), files.end(), std::string("-")))
            throw UsageError("standard input ('-') has no name to write under in -o DIR");
        cl.batch_inputs = files;
        return cl;
    }
    // Reached only without -o, as the batch branch above has returned or thrown. Even -j 1 is
    // refused here.
    if (cl.jobs) throw UsageError("-j sets how many files are levelled at once with -o DIR");
    const bool other_outputs =
        cl.render.write_midi || cl.render.report_csv || cl.render.report_json || cl.render.chart_svg;
    // One file is enough when a MIDI file, report or chart is asked for; otherwise the run would
    // write nothing. This test stands before the general count so that its message can offer those
    // options as a way out.
    if (files.size() == 1 && !other_outputs)
        throw UsageError("give one input file and one output file (or -o DIR and input files; or, to write no audio, "
                         "--write-midi or a report)");
    if (files.empty() || files.size() > 2)
        throw UsageError("give one input file and one output file (or -o DIR and input files)");
    cl.render.input = files[0];
    // With a single file the output stays unset, which is how a run without levelled audio is told
    // from one that writes it.
    if (files.size() == 2) cl.render.output = files[1];
    return cl;
}

} // namespace stavel::render
