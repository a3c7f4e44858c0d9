/*
 * Turns a finished RenderResult into text for people (table and summary) and for programs (CSV and
 * JSON), without changing it or doing any output itself. The forms share small helpers, so a level
 * is judged silent by one rule and a start time is the start frame over the sample rate
 * throughout. People get rounded numbers, programs get digits that read back to the same value. A
 * missing value becomes a word or a dash for people, and an empty cell or null for programs.
 */
#include "part_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace stavel::render {

namespace {

// Shortest text that reads back to the same float.
std::string shortest(float value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// The longest shortest form of a double has 24 characters (-2.2250738585072014e-308), so 32 bytes
// always suffice and the error code in `r` needs no check. to_chars writes no terminating zero,
// which is why the string is built up to r.ptr.
std::string shortest(double value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// A float as the double its shortest text names, so that JSON writes it short and it reads back
// as the same float.
double json_float(float value) { return std::strtod(shortest(value).c_str(), nullptr); }

// Negative for a part that began before the file, whose start_frame is below zero; format_clock()
// prints the sign.
double start_seconds(const RenderResult& r, const PartRow& p) { return double(p.start_frame) / double(r.sample_rate); }

// Written as a negated >= because every comparison with NaN is false: a plain `<` would let NaN
// through as a level.
bool silent(float lufs) { return !(lufs >= silent_below_lufs); } // NaN: nothing measured

std::string loudness_text(float lufs) {
    if (silent(lufs)) return "silent";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f LUFS", double(lufs));
    return text;
}

} // namespace

std::string format_clock(double seconds) {
    const bool negative = seconds < 0.0;
    // Rounding to whole milliseconds comes before the split, so that a carry reaches the minutes:
    // 59.9996 s becomes 60000 ms and prints as 1:00.000, not 0:60.000. The absolute value keeps
    // the divisions and remainders positive, and the sign goes back in as text.
    const auto ms = static_cast<long long>(std::llround(std::fabs(seconds) * 1000.0));
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", negative ? "-" : "", ms / 60000, (ms / 1000) % 60,
                  ms % 1000);
    return text;
}

std::string spread_text(double spread_db) {
    if (std::isnan(spread_db)) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", spread_db);
    return text;
}

std::string report_table(const RenderResult& r) {
    std::string out;
    // Without parts the text is empty, rather than a header over nothing.
    if (r.parts.empty()) return out;
    char line[160];
    std::snprintf(line, sizeof line, "%6s  %10s  %12s  %9s  %12s\n", "part", "start", "loudness in", "gain", "out");
    out += line;
    std::size_t index = 0;
    for (const PartRow& p : r.parts) {
        ++index;
        // The dash stays for a bypassed run, whatever gain_db holds, since no gain reached the
        // file.
        char gain[32] = "-";
        if (!r.settings.bypass) std::snprintf(gain, sizeof gain, "%+6.1f dB", double(p.gain_db));
        // One note at most: below the gate takes precedence over held back when both are set.
        const char* note = p.below_gate ? "  below the gate" : p.held_back ? "  held back by Range" : "";
        std::snprintf(line, sizeof line, "%6zu  %10s  %12s  %9s  %12s%s\n", index,
                      format_clock(start_seconds(r, p)).c_str(), loudness_text(p.loudness_in).c_str(), gain,
                      loudness_text(p.loudness_out).c_str(), note);
        out += line;
    }
    return out;
}

namespace {

// The parameters as the written plug-in shows them; with notes found by the tool, their route
// (the plug-in's MIDI note input) is named for what it carries.
std::string settings_line(const RenderResult& r) {
    std::string settings;
    for (const ParameterText& p : r.parameters) {
        // Chosen by id, not by the displayed name, and only when the notes were found by the tool;
        // every other parameter reads as its name and its text.
        const std::string item = r.notes_found && p.id == "source" ? "notes found in the audio" : p.name + " " + p.text;
        settings += (settings.empty() ? "" : ", ") + item;
    }
    return "settings: " + settings + "\n";
}

std::string number_text(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string held_back_line(const RenderResult& r) {
    const auto held =
        std::size_t(std::count_if(r.parts.begin(), r.parts.end(), [](const PartRow& p) { return p.held_back; }));
    // Empty when no part was held back, so that report_summary() can append the result without a
    // test of its own.
    if (held == 0) return "";
    return std::to_string(held) + (held == 1 ? " part" : " parts") + " held back from the target by Range (" +
           number_text(r.settings.range) + " dB): the gain stopped at the limit; a larger --set range= lets " +
           (held == 1 ? "it" : "them") + " reach the target\n";
}

} // namespace

std::string report_summary(const RenderResult& r) {
    std::string out = settings_line(r);
    if (r.settings.bypass) out += "bypassed: the levelled file is the input unchanged, no gains were applied\n";
    char line[256];
    std::snprintf(line, sizeof line, "%zu parts (%zu over the gate); spread before levelling %s, after %s\n",
                  r.parts.size(), r.spread.parts_over_gate, spread_text(r.spread.before).c_str(),
                  spread_text(r.spread.after).c_str());
    out += line;
    out += "(over the gate: parts whose first 100 ms reach the Gate, " + number_text(r.settings.gate) +
           " dB, each levelled with its own gain; spread: the standard deviation of their loudness)\n";
    out += held_back_line(r);
    return out;
}

// Empty cells and nulls: a silent part has no loudness, a bypassed run no gains.
std::string report_csv(const RenderResult& r) {
    // The column order must match the concatenation in the loop below. No cell needs quoting:
    // to_chars ignores the locale, so a decimal comma cannot split a number into two cells.
    std::string out = "part,start_seconds,start_frame,loudness_in_lufs,gain_db,loudness_out_lufs,below_gate\n";
    const auto lufs = [](float v) { return silent(v) ? std::string() : shortest(v); };
    std::size_t index = 0;
    for (const PartRow& p : r.parts) {
        out += std::to_string(++index) + "," + shortest(start_seconds(r, p)) + "," + std::to_string(p.start_frame) +
               "," + lufs(p.loudness_in) + "," + (r.settings.bypass ? std::string() : shortest(p.gain_db)) + "," +
               lufs(p.loudness_out) + "," + (p.below_gate ? "true" : "false") + "\n";
    }
    return out;
}

std::string report_json(const RenderResult& r) {
    using Json = nlohmann::ordered_json;
    // JSON has no NaN, so a spread for which nothing was measured is written as null.
    const auto number_or_null = [](double v) { return std::isnan(v) ? Json(nullptr) : Json(v); };
    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // the keys in the written text.
    Json doc;
    doc["input"] = r.input;
    doc["output"] = r.output;
    doc["plugin"] = r.plugin_path ? Json(*r.plugin_path) : Json(nullptr);
    doc["sample_rate"] = r.sample_rate;
    doc["channels"] = r.channels;
    doc["frames"] = r.frames;
    doc["format"] = sample_format_name(r.format);
    doc["latency_samples"] = r.latency_samples;
    doc["span_samples"] = r.span_samples;
    doc["tempo_bpm"] = r.tempo_bpm;
    doc["playing"] = r.playing;
    doc["bypassed"] = r.settings.bypass;
    Json params = Json::object();
    // Keyed by id, with the value as the text shown to the user, so even a numeric parameter is a
    // JSON string here.
    for (const ParameterText& p : r.parameters) params[p.id] = p.text;
    doc["parameters"] = params;
    // Widened directly, -23.1f would be written as -23.100000381469727; through json_float() it is
    // written as -23.1.
    doc["target_lufs"] = json_float(r.settings.target);
    doc["parts_over_gate"] = r.spread.parts_over_gate;
    doc["spread_before_db"] = number_or_null(r.spread.before);
    doc["spread_after_db"] = number_or_null(r.spread.after);
    Json parts = Json::array();
    std::size_t index = 0;
    for (const PartRow& p : r.parts) {
        Json part;
        // Counted from 1, as in the table and the CSV, so that a part has the same number in all
        // three.
        part["part"] = ++index;
        part["start_seconds"] = start_seconds(r, p);
        part["start_frame"] = p.start_frame;
        const auto lufs = [](float v) { return silent(v) ? Json(nullptr) : Json(json_float(v)); };
        part["loudness_in_lufs"] = lufs(p.loudness_in);
        part["gain_db"] = r.settings.bypass ? Json(nullptr) : Json(json_float(p.gain_db));
        part["loudness_out_lufs"] = lufs(p.loudness_out);
        part["below_gate"] = p.below_gate;
        part["held_back"] = p.held_back; // Range stopped its gain short of the target
        parts.push_back(std::move(part));
    }
    doc["parts"] = std::move(parts);
    return doc.dump(2) + "\n";
}

} // namespace stavel::render
