#pragma once
// When one editor window draws a frame. The host's timer ticks every frame_period_ms and input
// arrives in between; a frame is drawn only when it would show something new:
//   - a frame is due after input (pointer, keys, focus), after a window event that needs one
//     (exposed, first show) and when the content changed (the editor says so on each tick);
//   - for a short while after input, and while a key or button is held or text is being typed,
//     every tick draws, so ImGui's own timers (tooltip delays, key repeat, the text cursor) run;
//   - input-driven frames start at most every input_frame_interval; the timer covers the rest;
//   - after a slow frame the next one waits at least as long as that frame took, so a slow
//     software renderer never keeps the host's GUI thread drawing without a break.
// A frame drawn is not always shown: the runner presents only frames that draw something new
// (shown_frame.h), so pointer movement over nothing that reacts to it costs a frame's layout only.
// Pure bookkeeping on times the caller passes in: no clock, no system call, no allocation.
// GUI thread only, one per window; the X11 and Win32 shells both follow it.

#include <chrono>

namespace window {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = Clock::duration;

    // Input frames start no closer together than this.
    static constexpr Duration input_frame_interval = std::chrono::milliseconds(8);
    // A timer tick sooner than this after the end of the last frame draws nothing.
    static constexpr Duration min_rest_before_tick = std::chrono::milliseconds(10);
    // Every tick draws for this long after the last input.
    static constexpr Duration settle_after_input = std::chrono::milliseconds(1000);

    // Input arrived at `now`: a frame is due.
    void on_input(TimePoint now);
    // A frame is due for another reason: exposed, resized, content changed.
    void request_frame() { due_ = true; }
    bool frame_due() const { return due_; }

    // From the input path: draw now?
    bool should_draw_on_input(TimePoint now) const;
    // From the timer: draw now? `input_held`: a key or button is down, or text is being typed.
    bool should_draw_on_tick(TimePoint now, bool input_held) const;

    // A frame ran from `started` to `ended`.
    void frame_drawn(TimePoint started, TimePoint ended);

private:
    bool rested(TimePoint now, Duration minimum) const;

    bool due_ = true; // the first frame
    bool drawn_ = false;
    TimePoint last_start_{};
    TimePoint last_end_{};
    Duration last_duration_{};
    TimePoint settle_until_{};
};

} // namespace window
