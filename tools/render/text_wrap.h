#pragma once
// Plain text for an 80-column terminal: paragraphs and option lists wrapped at word boundaries.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace stavel::render {

inline constexpr std::size_t help_width = 79; // columns, so a line never touches an 80-column edge

// `text` in lines of at most `width` columns; continuation lines start with `indent` spaces. The
// first line starts at column `first_column` (its text already printed). A word longer than a
// line stays whole.
std::string wrap_words(const std::string& text, std::size_t indent = 0, std::size_t first_column = 0,
                       std::size_t width = help_width);

// "  --flag ARG   what it does", the descriptions lined up at `column` and wrapped under it; a
// flag too long for its column puts its description after two spaces.
std::string option_list(const std::vector<std::pair<std::string, std::string>>& options, std::size_t column = 23);

} // namespace stavel::render
