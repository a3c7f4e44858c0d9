#pragma once
// Number formatting and parsing shared by parameter texts and the saved state.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace clapfw {

// Shortest decimal text that reads back to the same 32-bit float, never with an exponent;
// whole numbers have no decimal point ("-14", "0.1"). Negative zero is written as "0".
std::string shortest_float_text(float value);

// As above, but whole numbers keep a fractional part ("100.0", "-14.0"): the state's JSON form.
std::string shortest_float_json(float value);

// Strips leading and trailing Unicode white space (UTF-8).
std::string_view trim_unicode_space(std::string_view text);

// The whole text must be a finite decimal number (optional sign, digits, point, exponent).
std::optional<double> parse_decimal(std::string_view text);

} // namespace clapfw
