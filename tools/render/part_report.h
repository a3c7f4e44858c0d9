#pragma once
// The part report in three forms: a table for the terminal, CSV and JSON. Loudness in LUFS, gain
// in dB, start times in seconds of the input file (the plug-in's lookahead already taken out).

#include <string>

#include "render_job.h"

namespace stavel::render {

// "1:23.456"; negative for a part that began before the file.
std::string format_clock(double seconds);
std::string spread_text(double spread_db); // "1.23 dB", or "n/a" when nothing was measured

std::string report_table(const RenderResult& result);
std::string report_summary(const RenderResult& result); // settings, spread before and after
std::string report_csv(const RenderResult& result);
std::string report_json(const RenderResult& result);

} // namespace stavel::render
