#pragma once
// The tracker's fixed-size queues: the ring of pending gate and MIDI events (64, the oldest is
// dropped when full) and the stack of held MIDI notes (16, in the order pressed, the oldest is
// dropped when full). Plain arrays: never allocate, audio thread only.

#include <array>
#include <cstdint>

namespace dsp {

enum class EventKind : uint8_t { GateOpen = 0, GateClose = 1, NoteOn = 2, NoteOff = 3 };

struct TrackerEvent {
    uint64_t time; // sample clock when queued
    EventKind kind;
    uint8_t value; // MIDI note number 0..127; unused for gate events
};

class EventQueue {
public:
    static constexpr uint32_t capacity = 64;

    void push(const TrackerEvent& e) {
        if (count_ == capacity) pop();
        events_[(head_ + count_) % capacity] = e;
        ++count_;
    }
    bool empty() const { return count_ == 0; }
    uint32_t size() const { return count_; }
    const TrackerEvent& front() const { return events_[head_]; }
    void pop() {
        head_ = (head_ + 1) % capacity;
        --count_;
    }
    // Forgets every queued event; the head stays where it is.
    void clear() { count_ = 0; }

private:
    std::array<TrackerEvent, capacity> events_{};
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

class HeldNotes {
public:
    static constexpr uint32_t capacity = 16;

    // Presses a note: a note already held moves to the newest place; when 16 are held the oldest
    // is dropped first.
    void press(uint8_t note) {
        remove(note);
        if (count_ == capacity) erase_at(0);
        notes_[count_++] = note;
    }
    // Removes a held note; false when it was not held.
    bool remove(uint8_t note) {
        for (uint32_t i = 0; i < count_; ++i) {
            if (notes_[i] == note) {
                erase_at(i);
                return true;
            }
        }
        return false;
    }
    bool empty() const { return count_ == 0; }
    uint32_t size() const { return count_; }
    uint8_t newest() const { return notes_[count_ - 1]; }
    void clear() { count_ = 0; }

private:
    void erase_at(uint32_t i) {
        for (; i + 1 < count_; ++i) notes_[i] = notes_[i + 1];
        --count_;
    }

    std::array<uint8_t, capacity> notes_{};
    uint32_t count_ = 0;
};

} // namespace dsp
