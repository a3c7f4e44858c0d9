/*
 * Builds the SVG as one string, from the back of the picture to the front, as later elements paint
 * over earlier ones: background, captions, scale, one column after another, target line, time
 * axis, frame. Parts are first divided evenly over the columns; each column is then reduced to its
 * loudest and quietest values, and these become a bar and, where a part is over the gate, a mark.
 * Loudness is turned into a height in one place, so bars, marks, scale and target agree.
 */
#include "chart_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "part_report.h"

namespace stavel::render {

namespace {

// The editor's palette, as SVG colours (premultiplied colours undone).
constexpr char page_fill[] = "rgb(17,19,22)";
constexpr char plot_fill[] = "rgb(9,10,11)";
constexpr char text_muted[] = "rgb(140,146,156)";
constexpr char scale_line[] = "rgb(32,35,40)";
constexpr char scale_label[] = "rgb(70,74,82)";
constexpr char bar_over_gate[] = "rgba(184,191,204,0.45)";
constexpr char bar_quietest[] = "rgba(184,191,204,0.30)"; // a folded column's quietest part
constexpr char bar_below_gate[] = "rgba(70,73,82,0.6)";
constexpr char accent[] = "rgb(255,1,96)";
constexpr char outline[] = "rgb(44,47,53)";

constexpr double scale_bottom_lufs = -42.0;
constexpr double plot_height = 300.0;
// The top margin holds two lines of captions, the bottom one the ticks, their times and the axis
// caption.
constexpr double left = 56.0, right = 16.0, top = 78.0, bottom = 44.0;

#if defined(__GNUC__)
// Lets the compiler check the arguments of each call against its format string.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string fmt(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Works byte by byte, which leaves UTF-8 names whole: the bytes of a multi-byte character never
// equal one of the four escaped ones.
std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The extremes start far outside any real loudness, so the first part replaces them. The out
// values keep these starting values when no part is over the gate and must not be drawn then.
struct Column {
    std::size_t first = 0, count = 0;
    bool any_over_gate = false;
    float in_max = -1e9f, in_min = 1e9f;   // over-gate parts, or all parts when none is over
    float out_max = -1e9f, out_min = 1e9f; // over-gate parts only
};

} // namespace

std::string chart_svg(const RenderResult& r) {
    const std::size_t n = r.parts.size();
    // Both divisions round up. 600 parts give one per column; 601 give two per column and 301
    // columns, the last holding a single part; 1500 give three per column and 500 columns.
    const std::size_t per_column = n == 0 ? 1 : (n + chart_max_columns - 1) / chart_max_columns;
    const std::size_t columns = n == 0 ? 0 : (n + per_column - 1) / per_column;
    // Twelve units a column within limits: 10 columns still get 720, 100 get 1200, and from 120 on
    // the width stays 1440 and the columns get narrower, down to 2.4 units at 600.
    const double plot_width = std::clamp(double(columns) * 12.0, 720.0, 1440.0);
    const double width = left + plot_width + right;
    const double height = top + plot_height + bottom;
    const double x0 = left, x1 = left + plot_width, y0 = top + plot_height;
    const double slot = columns ? plot_width / double(columns) : plot_width;
    const auto y_of = [&](double lufs) {
        // SVG's y grows downwards, so loudness is subtracted from the bottom edge at 378. For -14
        // LUFS, 28/42 of the height is 200, giving y = 178. Values off the scale are held at its
        // edges.
        return y0 - std::clamp((lufs - scale_bottom_lufs) / -scale_bottom_lufs, 0.0, 1.0) * plot_height;
    };

    std::string svg;
    svg += fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
               "font-family=\"Roboto, 'Helvetica Neue', Arial, sans-serif\">\n",
               width, height, width, height);
    svg += fmt("<rect width=\"100%%\" height=\"100%%\" fill=\"%s\"/>\n", page_fill);

    // Title, legend and the spread.
    const std::string name = xml_escaped(std::filesystem::path(r.input).filename().string());
    svg += fmt(
        "<text x=\"%.0f\" y=\"22\" font-size=\"13\" fill=\"%s\">%s · %zu PARTS · LOUDNESS OF THE FIRST 100 MS</text>\n",
        x0, text_muted, name.c_str(), n);
    svg +=
        fmt("<text x=\"%.0f\" y=\"22\" font-size=\"11\" fill=\"%s\" text-anchor=\"end\">bar: in · mark: out</text>\n",
            x1, text_muted);
    std::string spread = "spread over the gate: ";
    spread += std::isnan(r.spread.before) ? std::string("n/a") : fmt("%.2f dB", r.spread.before);
    spread += " before, ";
    spread += std::isnan(r.spread.after) ? std::string("n/a") : fmt("%.2f dB", r.spread.after);
    spread += " after";
    svg += fmt("<text x=\"%.0f\" y=\"42\" font-size=\"12\" fill=\"%s\">%s</text>\n", x0, accent, spread.c_str());
    if (per_column > 1)
        svg += fmt(
            "<text x=\"%.0f\" y=\"42\" font-size=\"11\" fill=\"%s\" text-anchor=\"end\">each column holds %zu parts: "
            "bar to the loudest in, brighter up to the quietest; mark from the quietest out to the loudest</text>\n",
            x1, text_muted, per_column);

    // Plot background and scale.
    svg += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"2\" fill=\"%s\"/>\n", x0, top,
               plot_width, plot_height, plot_fill);
    for (const int lufs : {-36, -24, -12, 0}) {
        const double y = y_of(lufs);
        svg += fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1\"/>\n", x0, y,
                   x1, y, scale_line);
        svg += fmt(
            "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" font-family=\"monospace\" fill=\"%s\" text-anchor=\"end\" "
            "dominant-baseline=\"middle\">%d</text>\n",
            x0 - 6.0, y, scale_label, lufs);
    }

    // Parts, oldest at the left.
    for (std::size_t c = 0; c < columns; ++c) {
        Column col;
        col.first = c * per_column;
        col.count = std::min(per_column, n - col.first);
        // This needs a pass of its own: whether quiet parts count in the next loop depends on the
        // whole column, not on the parts seen so far.
        for (std::size_t i = col.first; i < col.first + col.count; ++i)
            col.any_over_gate = col.any_over_gate || !r.parts[i].below_gate;
        for (std::size_t i = col.first; i < col.first + col.count; ++i) {
            const PartRow& p = r.parts[i];
            // In a mixed column the parts below the gate are left out, or they would pull the
            // quietest value down. A column made up of them alone still gets a bar from their
            // loudness in.
            if (col.any_over_gate && p.below_gate) continue;
            col.in_max = std::max(col.in_max, p.loudness_in);
            col.in_min = std::min(col.in_min, p.loudness_in);
            if (p.below_gate) continue;
            col.out_max = std::max(col.out_max, p.loudness_out);
            col.out_min = std::min(col.out_min, p.loudness_out);
        }
        const double x = x0 + double(c) * slot;
        // The bar takes the middle 60% of its slot and the mark below 80%, so the mark sticks out
        // on both sides. The minimum widths keep both visible in narrow slots.
        const double bar_x = x + 0.2 * slot, bar_w = std::max(0.6 * slot, 0.5);
        const double y_in = y_of(col.in_max);
        svg += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"1\" fill=\"%s\"/>\n", bar_x, y_in,
                   bar_w, y0 - y_in, col.any_over_gate ? bar_over_gate : bar_below_gate);
        // Drawn over the first bar: both colours are translucent, so the stretch up to the
        // quietest part looks brighter. With a single part the two would coincide and merely
        // change its colour.
        if (col.count > 1 && col.any_over_gate) {
            const double y_quiet = y_of(col.in_min);
            svg += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n", bar_x, y_quiet,
                       bar_w, y0 - y_quiet, bar_quietest);
        }
        if (!col.any_over_gate) continue; // a part below the gate keeps the previous gain: no mark
        const double y_hi = y_of(col.out_max), y_lo = y_of(col.out_min);
        // The loudest part has the smaller y, so the difference is not negative. A single part
        // gives 0 and gets a mark 3 units high, centred on its loudness: at y = 178 it runs from
        // 176.5 to 179.5.
        const double mark_h = std::max(y_lo - y_hi, 3.0);
        svg += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n", x + 0.1 * slot,
                   (y_hi + y_lo) * 0.5 - mark_h * 0.5, std::max(0.8 * slot, 1.0), mark_h, accent);
    }

    // Target line and label.
    const double y_target = y_of(r.settings.target);
    svg += fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-opacity=\"0.5\" "
               "stroke-width=\"1\"/>\n",
               x0, y_target, x1, y_target, accent);
    svg += fmt("<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" fill=\"%s\">TARGET %.1f LUFS</text>\n", x0 + 4.0,
               y_target - 3.0, accent, double(r.settings.target));

    // Time axis: the start time of the part under a few evenly spaced ticks.
    if (columns > 0) {
        // Milliseconds only while they tell something: past a minute, whole seconds.
        const bool long_run = double(r.parts.back().start_frame) / double(r.sample_rate) >= 60.0;
        const auto label = [&](double seconds) {
            // Rounding comes before the last four characters are cut, so 61.7 s reads as 62 and
            // not 61.
            std::string text = format_clock(long_run ? std::round(seconds) : seconds);
            return long_run ? text.substr(0, text.size() - 4) : text;
        };
        const std::size_t ticks = std::min<std::size_t>(columns, 8);
        for (std::size_t t = 0; t < ticks; ++t) {
            // Spreads the ticks from the first column to the last: 100 columns and 8 ticks give
            // columns 0, 14, 28, 42, 56, 70, 84 and 99. A lone tick is handled apart, as it would
            // divide by zero.
            const std::size_t c = ticks == 1 ? 0 : t * (columns - 1) / (ticks - 1);
            const double x = x0 + (double(c) + 0.5) * slot;
            const PartRow& p = r.parts[c * per_column];
            svg += fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1\"/>\n", x,
                       y0, x, y0 + 5.0, scale_label);
            // The outer labels grow inwards from their ticks, so they do not run past the plot's
            // sides.
            const char* anchor = ticks > 1 && t == 0 ? "start" : ticks > 1 && t + 1 == ticks ? "end" : "middle";
            svg += fmt("<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" font-family=\"monospace\" fill=\"%s\" "
                       "text-anchor=\"%s\">%s</text>\n",
                       x, y0 + 18.0, text_muted, anchor, label(double(p.start_frame) / double(r.sample_rate)).c_str());
        }
        svg += fmt("<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" fill=\"%s\" text-anchor=\"end\">part start</text>\n",
                   x1, y0 + 34.0, scale_label);
    }

    // A stroke is centred on its path, so the half-unit inset keeps the one-unit frame inside the
    // plot's edge. Coming last, it covers the ends of bars and lines.
    svg += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"2\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"1\"/>\n",
               x0 + 0.5, top + 0.5, plot_width - 1.0, plot_height - 1.0, outline);
    svg += "</svg>\n";
    return svg;
}

} // namespace stavel::render
