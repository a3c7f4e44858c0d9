#include "progress_bar.h"

#include <cstdio>
#include <string>

namespace stavel::render {

ProgressBar::ProgressBar(bool enabled, uint32_t sample_rate)
    : enabled_(enabled), sample_rate_(sample_rate), start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t done, uint64_t total) {
    if (!enabled_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done < total && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    constexpr int width = 32;
    const double share = double(done) / double(total);
    const int filled = int(share * width);
    std::string bar(std::size_t(filled), '#');
    bar.append(std::size_t(width - filled), '.');
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double audio_seconds = double(done) / double(sample_rate_);
    char speed[48] = "";
    if (elapsed > 0.5) std::snprintf(speed, sizeof speed, "%.0fx real time", audio_seconds / elapsed);
    std::fprintf(stderr, "\r  levelling [%s] %3d%%  %-20s", bar.c_str(), int(share * 100.0), speed);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%80s\r", "");
    std::fflush(stderr);
    drawn_ = false;
}

} // namespace stavel::render
