// Which frames measure each part the note finder starts, and when it closes.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/found_part_windows.h"

namespace stavel {
namespace {

using Window = std::pair<uint64_t, uint64_t>;

constexpr uint64_t measure = 100, spacing = 10, lookahead = 160;

struct Recorder {
    std::vector<Window> closed;
    auto sink() {
        return [this](uint64_t from, uint64_t to) { closed.push_back({from, to}); };
    }
};

TEST(FoundPartWindows, PartsRunToTheNextStartOrTheirMeasureLength) {
    FoundPartWindows windows(measure, spacing, lookahead);
    Recorder r;
    windows.start(1000, 1040, r.sink());
    windows.settle(1040, 1040, r.sink());
    EXPECT_TRUE(r.closed.empty()) << "its frames are not all in";
    windows.start(1050, 1090, r.sink()); // inside the first part's measure length
    windows.start(1055, 1100, r.sink()); // refused: 5 frames after the one before
    windows.settle(1160, 1160, r.sink());
    EXPECT_EQ(r.closed, (std::vector<Window>{{1000, 1050}, {1050, 1150}}));
    EXPECT_FALSE(windows.waiting());
}

TEST(FoundPartWindows, APartWaitsForTheFinderUntilItsLookaheadRunsOut) {
    // The measure length is in at 1100; the finder may still put a start before it until it
    // has settled there, and the part closes regardless once its lookahead has passed.
    struct Case {
        uint64_t pushed, settled;
        bool closed;
    };
    for (const Case c : {Case{1100, 1099, false}, Case{1100, 1100, true}, Case{1159, 1099, false},
                         Case{1160, 1099, true}, Case{1099, 2000, false}}) {
        FoundPartWindows windows(measure, spacing, lookahead);
        Recorder r;
        windows.start(1000, 1000, r.sink());
        windows.settle(c.pushed, c.settled, r.sink());
        EXPECT_EQ(!r.closed.empty(), c.closed) << "pushed " << c.pushed << ", settled " << c.settled;
        if (c.closed) { EXPECT_EQ(r.closed.front(), (Window{1000, 1100})); }
    }
}

TEST(FoundPartWindows, AStartReportedTooLateIsTakenAsLateAsAGainCanFollowIt) {
    FoundPartWindows windows(measure, spacing, lookahead);
    Recorder r;
    windows.start(500, 1000, r.sink());
    windows.settle(2000, 2000, r.sink());
    EXPECT_EQ(r.closed, (std::vector<Window>{{1000 - lookahead, 1000 - lookahead + measure}}));
}

TEST(FoundPartWindows, FlushClosesTheWaitingPartWithWhatIsIn) {
    FoundPartWindows windows(measure, spacing, lookahead);
    Recorder r;
    windows.flush(500, r.sink());
    windows.start(1000, 1010, r.sink());
    windows.flush(1030, r.sink());
    windows.start(2000, 2000, r.sink());
    windows.flush(2000, r.sink()); // nothing of it is in yet
    windows.start(3000, 3000, r.sink());
    windows.clear();
    windows.settle(4000, 4000, r.sink());
    EXPECT_EQ(r.closed, (std::vector<Window>{{1000, 1030}}));
}

} // namespace
} // namespace stavel
