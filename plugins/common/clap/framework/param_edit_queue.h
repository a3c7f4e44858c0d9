#pragma once
// Parameter edits made by the editor, on their way to the host.
//
// One producer (the editor's thread) and one consumer (whichever host thread hands the output
// over: the audio thread at the end of a block or the main thread in a flush; the host never runs
// both at once). Fixed capacity; a step that finds the queue full is dropped.

#include <array>
#include <atomic>
#include <cstdint>

namespace clapfw {

enum class EditStep : uint8_t { Begin, Set, End };

struct ParamEdit {
    EditStep step = EditStep::Set;
    uint32_t param_index = 0;
    float normalized = 0.0f;
};

class ParamEditQueue {
public:
    static constexpr uint32_t capacity = 2048;

    bool push(const ParamEdit& edit) noexcept {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        const uint32_t head = head_.load(std::memory_order_acquire);
        if (tail - head >= capacity) return false;
        slots_[tail % capacity] = edit;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool pop(ParamEdit& edit) noexcept {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        edit = slots_[head % capacity];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<ParamEdit, capacity> slots_{};
    std::atomic<uint32_t> head_{0}, tail_{0}; // free-running counters; capacity divides 2^32
};

} // namespace clapfw
