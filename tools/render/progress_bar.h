#pragma once
// A one-line progress bar on standard error, redrawn at most ten times a second to the terminal's
// width; shown only when standard error is a terminal and the file is long enough for the wait
// to be noticed. finish() (also run by the destructor, so an error or an interrupt unwinding the
// stack) clears the line.

#include <chrono>
#include <cstdint>

namespace stavel::render {

class ProgressBar {
public:
    // `enabled` false: every call does nothing.
    ProgressBar(bool enabled, uint32_t sample_rate);
    ~ProgressBar();

    void update(uint64_t frames_done, uint64_t frames_total);
    void finish(); // clears the line

private:
    bool enabled_;
    bool drawn_ = false;
    uint32_t sample_rate_;
    int columns_ = 80;
    std::chrono::steady_clock::time_point start_, last_draw_;
};

// Files shorter than this level in a moment: no bar.
inline constexpr double progress_min_seconds = 20.0;

} // namespace stavel::render
