#pragma once
// The one error type of the renderer: a message for the user, printed as it is.

#include <stdexcept>
#include <string>

namespace stavel::render {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace stavel::render
