#pragma once
// The renderer's command line.

#include <string>
#include <vector>

#include "render_error.h"
#include "render_job.h"

namespace stavel::render {

// A command line that cannot be understood (exit status 2, with the usage hint).
class UsageError : public RenderError {
public:
    using RenderError::RenderError;
};

struct CommandLine {
    RenderOptions render;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Throws UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

} // namespace stavel::render
