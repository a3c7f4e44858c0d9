// Processing allocates nothing: every global operator new of this binary is counted, and a run
// through every audio-thread operation after `create` must leave the count at zero.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_fixture.h"

namespace {
// Constant-initialised, so allocations made by static constructors before main are counted
// correctly too.
std::atomic<uint64_t> allocations{0};

// Serves both throwing forms. A size of zero asks malloc for one byte, because malloc(0) may
// return null and that would be taken for exhausted memory.
void* counted_alloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
// The nothrow forms count for themselves instead of calling counted_alloc: its bad_alloc would end
// the program inside a noexcept function, while these must return null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
// Every replaced new takes its memory from malloc, so every replaced delete must hand it back to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace stavel::test {
namespace {

TEST(NoAllocation, ProcessingAfterCreate) {
    for (const Segment segment : {Segment::Notes, Segment::Grid}) {
        const uint64_t at_start = allocations.load();
        LevellerOrError made = Leveller::create(48000.0f, 2);
        ASSERT_TRUE(std::holds_alternative<Leveller>(made));
        ASSERT_GT(allocations.load(), at_start); // the counting operator new is in force
        Leveller& e = std::get<Leveller>(made);
        // Built before the count is read, so the vector's own allocation stays outside the
        // measured span.
        const std::vector<float> tone = stepped_sine({{48000, 0.2f}}, 61.7);
        const uint64_t before = allocations.load();

        Settings s;
        s.segment = segment;
        e.apply_settings(s);
        e.reset();
        uint64_t checksum = 0;
        // 96000 / 256 gives 375 blocks, two seconds at 48 kHz, long enough to reach the switches
        // at blocks 180, 250 and 300.
        for (int block = 0; block < 2 * 48000 / 256; ++block) {
            s.source = block < 180 ? Source::Audio : Source::Midi;
            s.target = block % 2 ? -14.0f : -16.0f;
            s.measure_from = block % 3 ? 20.0f : 90.0f;
            s.bypass = block == 300;
            e.apply_settings(s);
            if (block % 50 == 0) e.arm_learn();
            // The song position is given for the first 50 blocks of each 100 and withheld for the
            // rest, so both clock modes run.
            e.set_transport(true, 128.0, block % 100 < 50, block * 0.1);
            for (int i = 0; i < 256; ++i) {
                const size_t n = static_cast<size_t>(block * 256 + i) % tone.size();
                if (i == 0) e.note_on(static_cast<uint8_t>(36 + block % 12));
                if (i == 128) e.note_off(static_cast<uint8_t>(36 + block % 12));
                const StereoFrame out = e.process_frame(tone[n], -tone[n]);
                checksum += out[0] != 0.0f;
            }
            const Snapshot snap = e.snapshot();
            checksum += snap.part_count;
            if (block == 250) e.reset();
        }
        // Read before the expectations, since a failing one builds its message on the heap.
        const uint64_t during = allocations.load() - before;
        EXPECT_EQ(during, 0u);
        EXPECT_GT(checksum, 0u);
    }
}

} // namespace
} // namespace stavel::test
