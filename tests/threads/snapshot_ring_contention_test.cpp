// The snapshot ring under contention: the producer pushes as fast as it can while the consumer
// pops. Every field of every record carries the record's sequence number, so a record copied
// while it was being written shows up as fields that disagree. Records must also come out in
// order, never twice, and the newest must always arrive.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "core/snapshot.h"
#include "model/snapshot_ring.h"

namespace {

// A record larger than a cache line, so that a torn copy is likely to show.
struct WideRecord {
    std::array<uint64_t, 96> words{};
    void fill(uint64_t sequence) { words.fill(sequence); }
    uint64_t sequence() const { return words[0]; }
    bool consistent() const {
        for (uint64_t w : words)
            if (w != words[0]) return false;
        return true;
    }
};

// The real record: every field set from the sequence number (floats stay exact below 2^24).
struct SnapshotRecord {
    stavel::Snapshot snapshot;
    void fill(uint64_t sequence) {
        const float f = float(sequence % (1u << 24));
        snapshot.part_count = sequence;
        snapshot.tempo_bpm = double(sequence);
        snapshot.gain_now_db = snapshot.spread_in = snapshot.spread_out = snapshot.learned_lufs = f;
        snapshot.learn_count = uint32_t(sequence);
        snapshot.latency_samples = uint32_t(sequence);
        snapshot.sample_rate = f;
        for (auto& part : snapshot.history) part = {f, f, f, {uint32_t(sequence % 2), f}};
        snapshot.learn_armed = snapshot.host_transport = sequence % 2 == 1;
    }
    uint64_t sequence() const { return snapshot.part_count; }
    bool consistent() const {
        const uint64_t n = snapshot.part_count;
        const float f = float(n % (1u << 24));
        bool ok = snapshot.tempo_bpm == double(n) && snapshot.gain_now_db == f && snapshot.spread_in == f &&
                  snapshot.spread_out == f && snapshot.learned_lufs == f && snapshot.learn_count == uint32_t(n) &&
                  snapshot.latency_samples == uint32_t(n) && snapshot.sample_rate == f &&
                  snapshot.learn_armed == (n % 2 == 1) && snapshot.host_transport == (n % 2 == 1);
        for (const auto& part : snapshot.history)
            ok = ok && part.loudness_in == f && part.gain_db == f && part.target_lufs == f &&
                 part.quiet_before == stavel::QuietRun{uint32_t(n % 2), f};
        return ok;
    }
};

template <typename Record>
void contend(uint64_t pushes) {
    stavel::SnapshotRing<Record> ring;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        Record r;
        for (uint64_t n = 1; n <= pushes; ++n) {
            r.fill(n);
            ring.push(r);
        }
        done.store(true, std::memory_order_release);
    });

    uint64_t popped = 0, torn = 0, out_of_order = 0, last = 0;
    Record r;
    const auto take = [&] {
        while (ring.pop(r)) {
            ++popped;
            torn += !r.consistent();
            out_of_order += r.sequence() <= last;
            last = r.sequence();
        }
    };
    while (!done.load(std::memory_order_acquire)) take();
    take();
    producer.join();

    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(out_of_order, 0u);
    EXPECT_EQ(last, pushes); // the newest record always arrives
    EXPECT_GT(popped, 0u);
    EXPECT_LE(popped, pushes);
}

TEST(SnapshotRingContention, WideRecordsNeverTearOrReorder) { contend<WideRecord>(200000); }

TEST(SnapshotRingContention, SnapshotsNeverTearOrReorder) { contend<SnapshotRecord>(100000); }

// Without a consumer the ring keeps exactly the two newest records, oldest first.
TEST(SnapshotRingContention, FullRingKeepsTheTwoNewest) {
    stavel::SnapshotRing<WideRecord> ring;
    WideRecord r;
    for (uint64_t n = 1; n <= 1001; ++n) {
        r.fill(n);
        ring.push(r);
    }
    ASSERT_TRUE(ring.pop(r));
    EXPECT_EQ(r.sequence(), 1000u);
    ASSERT_TRUE(ring.pop(r));
    EXPECT_EQ(r.sequence(), 1001u);
    EXPECT_FALSE(ring.pop(r));
}

} // namespace
