#pragma once
// The renderer's command line.

#include <optional>
#include <string>
#include <vector>

#include "render_error.h"
#include "render_job.h"

namespace stavel::render {

struct CommandLine {
    RenderOptions render;                  // one file: input and output set; a batch: the shared options
    std::vector<std::string> batch_inputs; // with -o DIR: every input, levelled into DIR
    std::optional<std::string> output_dir;
    unsigned jobs = 0; // files levelled at once in a batch; 0: one per core
    bool quiet = false;
    bool list_parts = false; // -v: the table of every part before the summary
    bool help = false;
    bool version = false;
};

// Throws UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

// Exit statuses, the same for every kind of mistake.
inline constexpr int exit_done = 0;
inline constexpr int exit_failed = 1; // a file could not be read or written, or the run failed
inline constexpr int exit_usage = 2;  // the command line asks for something wrong

} // namespace stavel::render
