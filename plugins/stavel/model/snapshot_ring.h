#pragma once
// Carries engine snapshots from the audio thread to the editor: a bounded single-producer,
// single-consumer ring of capacity 2 whose push replaces the oldest record when full.
//
// Neither side blocks, allocates or fails. Records live in four slots; one atomic word says which
// slots hold queued records (oldest first) and which slot the consumer last took. The producer
// writes into a slot that is in neither set, so no slot is ever written while it is read, and a
// push that finds the ring full drops the oldest record in the same atomic step that appends the
// new one. The only retries are compare-exchange retries against the other side's single step.

#include <array>
#include <atomic>
#include <cstdint>

namespace stavel {

template <typename Record>
class SnapshotRing {
public:
    static constexpr uint32_t capacity = 2;

    // Audio thread only.
    void push(const Record& record) noexcept {
        uint32_t state = state_.load(std::memory_order_acquire);
        const uint32_t slot = free_slot(state);
        slots_[slot] = record;
        for (;;) {
            uint32_t next;
            switch (count(state)) {
            case 0: next = with_queue(state, 1, slot, 0); break;
            case 1: next = with_queue(state, 2, first(state), slot); break;
            default: next = with_queue(state, 2, second(state), slot); break; // the oldest is dropped
            }
            if (state_.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire)) return;
        }
    }

    // Editor thread only. False when empty.
    bool pop(Record& out) noexcept {
        uint32_t state = state_.load(std::memory_order_acquire);
        for (;;) {
            if (count(state) == 0) return false;
            const uint32_t taken = first(state);
            uint32_t next = with_queue(state, count(state) - 1, second(state), 0);
            next = (next & ~consumer_mask) | (taken << consumer_shift);
            if (state_.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
                out = slots_[taken]; // ours until the next pop: the producer never picks it
                return true;
            }
        }
    }

private:
    static constexpr uint32_t slot_count = 4; // 2 queued + 1 being read + 1 being written
    static constexpr uint32_t no_slot = 7;
    // state bits: [0..1] count, [2..4] first, [5..7] second, [8..10] consumer's slot
    static constexpr uint32_t consumer_shift = 8;
    static constexpr uint32_t consumer_mask = 7u << consumer_shift;

    static uint32_t count(uint32_t s) { return s & 3u; }
    static uint32_t first(uint32_t s) { return (s >> 2) & 7u; }
    static uint32_t second(uint32_t s) { return (s >> 5) & 7u; }
    static uint32_t consumer(uint32_t s) { return (s >> consumer_shift) & 7u; }
    static uint32_t with_queue(uint32_t s, uint32_t n, uint32_t a, uint32_t b) {
        return (s & consumer_mask) | n | (a << 2) | (b << 5);
    }
    static uint32_t free_slot(uint32_t s) {
        for (uint32_t i = 0; i < slot_count; ++i) {
            const bool queued = (count(s) > 0 && first(s) == i) || (count(s) > 1 && second(s) == i);
            if (!queued && consumer(s) != i) return i;
        }
        return 0; // unreachable: at most three of the four slots are taken
    }

    std::array<Record, slot_count> slots_{};
    std::atomic<uint32_t> state_{no_slot << consumer_shift};
};

} // namespace stavel
