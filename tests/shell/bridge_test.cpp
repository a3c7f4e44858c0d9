// The snapshot ring: capacity two, the newest push replaces the oldest, never blocks.

#include <gtest/gtest.h>

#include "model/snapshot_ring.h"

namespace stavel::test {
namespace {

TEST(SnapshotRing, KeepsTheTwoNewestOldestFirst) {
    stavel::SnapshotRing<int> ring;
    int out = 0;
    EXPECT_FALSE(ring.pop(out));
    for (int i = 1; i <= 5; ++i) ring.push(i);
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out, 4);
    ring.push(6);
    ring.push(7); // full: 5 is dropped
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out, 6);
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(ring.pop(out));
    for (int round = 0; round < 100; ++round) { // slots are reused in every order
        ring.push(round);
        if (round % 3 == 0) ring.push(-round);
        ASSERT_TRUE(ring.pop(out));
        if (round % 3 == 0) {
            ASSERT_TRUE(ring.pop(out));
            EXPECT_EQ(out, -round);
        } else {
            EXPECT_EQ(out, round);
        }
    }
}

} // namespace
} // namespace stavel::test
