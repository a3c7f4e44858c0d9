#pragma once
// A short list of events (frame and strength) in time order with a fixed capacity: the oldest go
// when it is full. No allocation.

#include <array>
#include <cstdint>
#include <cstdlib>

namespace dsp {

struct FrameEvent {
    int64_t frame = 0;
    float strength = 0.0f;
    bool backed = false; // a flux peak placed at a rise of the level
};

template <std::size_t Capacity>
class RecentEvents {
public:
    void clear() { count_ = 0; }
    std::size_t size() const { return count_; }
    const FrameEvent& operator[](std::size_t i) const { return events_[i]; }

    // Inserted at its place in time order.
    void insert(const FrameEvent& e) {
        if (count_ == Capacity) drop_oldest();
        std::size_t i = count_++;
        for (; i > 0 && events_[i - 1].frame > e.frame; --i) events_[i] = events_[i - 1];
        events_[i] = e;
    }
    void drop_before(int64_t frame) {
        std::size_t n = 0;
        while (n < count_ && events_[n].frame < frame) ++n;
        for (std::size_t i = n; i < count_; ++i) events_[i - n] = events_[i];
        count_ -= n;
    }
    // Removes the events `drop(event)` picks.
    template <class Drop>
    void remove_if(Drop drop) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count_; ++i)
            if (!drop(events_[i])) events_[kept++] = events_[i];
        count_ = kept;
    }
    // The event nearest to t among those within lo..hi, or null.
    const FrameEvent* nearest(int64_t t, int64_t lo, int64_t hi) const {
        const FrameEvent* best = nullptr;
        for (std::size_t i = 0; i < count_; ++i) {
            const FrameEvent& e = events_[i];
            if (e.frame < lo || e.frame > hi) continue;
            if (!best || std::llabs(e.frame - t) < std::llabs(best->frame - t)) best = &e;
        }
        return best;
    }

private:
    void drop_oldest() {
        for (std::size_t i = 1; i < count_; ++i) events_[i - 1] = events_[i];
        --count_;
    }
    std::array<FrameEvent, Capacity> events_{};
    std::size_t count_ = 0;
};

} // namespace dsp
