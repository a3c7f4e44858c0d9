#pragma once
// A picture of every part before and after levelling, in the manner of the editor's history
// graph: a bar up to each part's loudness in, a mark at its loudness out, the target line, on a
// fixed scale of -42 to 0 LUFS. Long files fold neighbouring parts into one column, so the picture
// keeps a readable width whatever the number of parts.

#include <string>

#include "render_job.h"

namespace stavel::render {

inline constexpr std::size_t chart_max_columns = 600;

std::string chart_svg(const RenderResult& result);

} // namespace stavel::render
