/*
 * Builds warning sentences from figures already measured. The functions only format: none tests
 * whether its warning applies, so the caller decides that first. Shared helpers quote names, sign
 * levels and pair frame counts with their time; no state is kept between calls.
 */
#include "run_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "part_report.h"

namespace stavel::render {

namespace {

std::string in_quotes(const std::string& name) { return "'" + name + "'"; }

std::string db_text(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", db);
    return text;
}

// The double division keeps fractions of a second: 72000 frames at 48000 Hz go to the clock as
// 1.5.
std::string frames_text(uint64_t frames, uint32_t sample_rate) {
    return std::to_string(frames) + " (" + format_clock(double(frames) / sample_rate) + ")";
}

} // namespace

std::string cut_short_warning(const std::string& name, uint64_t announced, uint64_t held, uint32_t sample_rate) {
    return in_quotes(name) + " is cut short or damaged: its header announces " + std::to_string(announced) +
           " frames (" + format_clock(double(announced) / sample_rate) + ") but it holds " +
           frames_text(held, sample_rate) + "; the levelled file holds those";
}

std::string non_finite_warning(const std::string& name, uint64_t samples, const std::string& taker) {
    return in_quotes(name) + " holds " + std::to_string(samples) +
           (samples == 1 ? " sample that is" : " samples that are") + " not a number (NaN) or infinite: " + taker +
           " took them as silence";
}

std::string midi_outside_warning(const std::string& midi_path, const MidiFile& midi, const RenderResult& r) {
    // The list mixes note-ons and note-offs, so the first note-on is searched for; its time is
    // read only when one was found.
    const auto first_on = std::find_if(midi.notes.begin(), midi.notes.end(), [](const MidiNote& n) { return n.on; });
    std::string text = in_quotes(midi_path) + " has no note within the audio (" +
                       format_clock(double(r.frames) / r.sample_rate) + ")" +
                       (first_on == midi.notes.end() ? ": it holds no notes"
                                                     : ": its first note starts at " + format_clock(first_on->seconds));
    if (r.spread.parts_over_gate == 0) text += "; no part was levelled";
    return text;
}

std::string clipping_warning(const RenderResult& r) {
    // The peak is measured before clipping, so it can exceed 1: a peak of 1.5 is +3.52 dB, and
    // with output at 0 the floor below gives -3.6, where -3.5 would still clip.
    const double peak_db = 20.0 * std::log10(double(r.peak));
    // The trim that brings the peak to full scale, rounded down to the 0.1 dB a user types.
    const double lowered = std::floor((double(r.settings.output) - peak_db) * 10.0) / 10.0;
    // A trim below -12 dB is not suggested; the float format is then the only advice.
    std::string fix = lowered >= -12.0 ? "--set output=" + db_text(lowered) + " or --format float avoids it"
                                       : "--format float avoids it";
    return std::to_string(r.clipped_samples) + " samples went beyond full scale and were clipped in the " +
           sample_format_name(r.format) + " file (peak " + db_text(peak_db) + " dBFS); " + fix;
}

} // namespace stavel::render
