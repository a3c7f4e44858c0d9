#pragma once
// Which input frames measure each part whose start the note finder reported: a part runs from its
// start for the measure length, or to the next start when that comes sooner, and closes as soon
// as no start can still fall inside it, or at the latest when the lookahead has passed since it
// began, so its gain is decided in time. Frames count input frames. Audio thread only.

#include <cstdint>

namespace stavel {

class FoundPartWindows {
public:
    // `measure`: a part's measure length; `spacing`: the least distance between part starts (a
    // closer start is refused); `lookahead`: the latest a start is reported after its frame.
    FoundPartWindows(uint64_t measure, uint64_t spacing, uint64_t lookahead)
        : measure_(measure), spacing_(spacing), lookahead_(lookahead) {}

    // Forgets the waiting part.
    void clear() { waiting_ = false; }

    // A reported start, in time order, with `pushed` frames in: closes the waiting part on it
    // (close(start, end)) unless it is too close, when the start is refused.
    template <class Close>
    void start(uint64_t frame, uint64_t pushed, Close&& close) {
        // A start the finder reports past its lookahead is taken as late as a gain can still be
        // in place for it.
        if (pushed > lookahead_ && frame < pushed - lookahead_) frame = pushed - lookahead_;
        if (waiting_) {
            if (frame < waiting_start_ + spacing_) return;
            close(waiting_start_, frame < waiting_start_ + measure_ ? frame : waiting_start_ + measure_);
        }
        waiting_ = true;
        waiting_start_ = frame;
    }

    // After each run: closes the waiting part once its measure length is in and either the finder
    // has settled past it or its lookahead has run out.
    template <class Close>
    void settle(uint64_t pushed, uint64_t settled_until, Close&& close) {
        if (!waiting_) return;
        const uint64_t end = waiting_start_ + measure_;
        if (pushed >= end && (settled_until >= end || pushed >= waiting_start_ + lookahead_)) {
            waiting_ = false;
            close(waiting_start_, end);
        }
    }

    // Closes the waiting part with what is in (the parts stop coming from the finder).
    template <class Close>
    void flush(uint64_t pushed, Close&& close) {
        if (!waiting_) return;
        waiting_ = false;
        if (pushed > waiting_start_)
            close(waiting_start_, pushed < waiting_start_ + measure_ ? pushed : waiting_start_ + measure_);
    }

    bool waiting() const { return waiting_; }

private:
    uint64_t measure_, spacing_, lookahead_;
    bool waiting_ = false;
    uint64_t waiting_start_ = 0;
};

} // namespace stavel
