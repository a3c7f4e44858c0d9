#include "progress_bar.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "terminal.h"

namespace stavel::render {

ProgressBar::ProgressBar(bool enabled, uint32_t sample_rate)
    : enabled_(enabled), sample_rate_(sample_rate), start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t done, uint64_t total) {
    if (!enabled_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done < total && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    // The line fits the terminal as it is now (it may have been resized) and never wraps: the
    // last column stays free, as some terminals wrap on it.
    columns_ = stderr_columns();
    const double share = double(done) / double(total);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double audio_seconds = double(done) / double(sample_rate_);
    char speed[48] = "";
    if (elapsed > 0.5) std::snprintf(speed, sizeof speed, "  %.0fx real time", audio_seconds / elapsed);
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", int(share * 100.0));
    std::string line = "levelling";
    const int room = columns_ - 1 - int(line.size()) - 3 - int(std::strlen(percent));
    // Room for the speed is kept from the start, so the bar does not shrink when it appears.
    constexpr int speed_room = 18; // "  1234x real time"
    if (room >= 8) {
        const int width = std::min(room - speed_room >= 8 ? room - speed_room : room, 40);
        const int filled = int(share * width);
        line += " [" + std::string(std::size_t(filled), '#') + std::string(std::size_t(width - filled), '.') + "]";
        line += percent;
        if (columns_ - 1 - int(line.size()) >= int(std::strlen(speed))) line += speed;
    } else {
        line += percent;
    }
    line.resize(std::size_t(std::max(columns_ - 1, 0)), ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%*s\r", std::max(columns_ - 1, 0), "");
    std::fflush(stderr);
    drawn_ = false;
}

} // namespace stavel::render
