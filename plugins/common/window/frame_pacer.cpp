/*
 * Remembers when the last frame started, ended and how long it took, and weighs those times
 * against pending requests to answer whether to draw now. The caller must report each drawn frame
 * through frame_drawn, or the due mark stays set.
 */
#include "window/frame_pacer.h"

#include <algorithm>

namespace window {

void FramePacer::on_input(TimePoint now) {
    due_ = true;
    settle_until_ = now + settle_after_input;
}

bool FramePacer::rested(TimePoint now, Duration minimum) const {
    if (!drawn_) return true;
    // After a 40 ms frame a tick waits 40 ms from its end, not 10.
    return now - last_end_ >= std::max(minimum, last_duration_);
}

bool FramePacer::should_draw_on_input(TimePoint now) const {
    if (!due_) return false;
    if (drawn_ && now - last_start_ < input_frame_interval) return false;
    return rested(now, Duration::zero());
}

bool FramePacer::should_draw_on_tick(TimePoint now, bool input_held) const {
    const bool wanted = due_ || input_held || now < settle_until_;
    return wanted && rested(now, min_rest_before_tick);
}

void FramePacer::frame_drawn(TimePoint started, TimePoint ended) {
    // The first frame compiles shaders and uploads the fonts: no measure of the frames to come.
    last_duration_ = drawn_ ? ended - started : Duration::zero();
    due_ = false;
    drawn_ = true;
    last_start_ = started;
    last_end_ = ended;
}

} // namespace window
