#pragma once
// The renderer's errors: a message for the user, printed as it is. A RenderError is a file or run
// error (exit status 1); a UsageError is a mistake in what was typed (exit status 2).

#include <stdexcept>
#include <string>

namespace stavel::render {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

class UsageError : public RenderError {
public:
    using RenderError::RenderError;
};

} // namespace stavel::render
