/*
 * Fills each line with as many words as fit, tracking the column reached so that text can continue
 * after a flag already on the line.
 */
#include "text_wrap.h"

#include <sstream>

namespace stavel::render {

std::string wrap_words(const std::string& text, std::size_t indent, std::size_t first_column, std::size_t width) {
    std::istringstream words(text);
    std::string out, word;
    std::size_t column = first_column;
    bool line_empty = true;
    while (words >> word) {
        // The 1 is the space before the word: at column 70 of 79, a word of 8 fits and one of 9
        // wraps.
        if (!line_empty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            column += 1;
        }
        out += word;
        column += word.size();
        line_empty = false;
    }
    return out + "\n";
}

std::string option_list(const std::vector<std::pair<std::string, std::string>>& options, std::size_t column) {
    std::string out;
    for (const auto& [flag, what] : options) {
        std::string line = "  " + flag;
        // A flag line of 21 characters is padded to column 23; one of 22 still gets two spaces and
        // ends at 24.
        line.append(line.size() + 2 <= column ? column - line.size() : 2, ' ');
        out += line + wrap_words(what, column, line.size());
    }
    return out;
}

} // namespace stavel::render
