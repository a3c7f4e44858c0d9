// The learn-count rules of the editor's frame: which snapshots make a learned loudness the new
// "Target", and how it reaches the host.

#include "editor_harness.h"

#include <cmath>
#include <limits>

namespace stavel::test {
namespace {

using stavel::param_target;

struct Learn {
    uint32_t count;
    float lufs;
};

stavel::Snapshot learned(Learn learn) {
    stavel::Snapshot s = stavel::placeholder_snapshot();
    s.learn_count = learn.count;
    s.learned_lufs = learn.lufs;
    return s;
}

class LearnCount : public ::testing::Test {
protected:
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();

    float target() const { return params[param_target].value(); }

    // The calls a frame made: begin, set, end of "Target" to `lufs`.
    std::vector<Call> target_gesture(float lufs, int frame) const {
        const float n = params[param_target].normalize(lufs);
        return {{Step::Begin, index_of(param_target), 0.0f, frame},
                {Step::Set, index_of(param_target), n, frame},
                {Step::End, index_of(param_target), 0.0f, frame}};
    }
};

TEST_F(LearnCount, FirstSnapshotOnlyRecordsTheCount) {
    EditorHarness editor(params, bridge, state);
    editor.frame();
    EXPECT_FALSE(state.has_snapshot) << "nothing arrived yet: the placeholder stays";

    bridge.snapshot_ring.push(learned({3, -20.0f})); // a learn from before the editor ever looked
    editor.frame();
    EXPECT_TRUE(state.has_snapshot);
    EXPECT_EQ(state.last_learn_count, 3u);
    EXPECT_EQ(state.snapshot.learn_count, 3u);
    EXPECT_TRUE(editor.calls().empty());
    EXPECT_NEAR(target(), -14.0f, 1e-4f);

    bridge.snapshot_ring.push(learned({4, -20.0f}));
    editor.frame();
    EXPECT_EQ(editor.calls(), target_gesture(-20.0f, editor.frame_count()));
    EXPECT_NEAR(target(), -20.0f, 1e-4f);
    EXPECT_FALSE(state.pending_target.has_value());
}

// A learn completed while the window was closed, after it had been open: the state outlives the
// window, and the first frame of the next window writes the target.
TEST_F(LearnCount, LearnWhileClosedAppliesOnReopening) {
    {
        EditorHarness first_window(params, bridge, state);
        bridge.snapshot_ring.push(learned({0, std::numeric_limits<float>::quiet_NaN()}));
        first_window.frames(2);
        EXPECT_TRUE(first_window.calls().empty());
    }
    // Closed: the engine keeps publishing; the ring keeps the newest two.
    bridge.snapshot_ring.push(learned({1, -18.5f}));
    bridge.snapshot_ring.push(learned({1, -18.5f}));
    bridge.snapshot_ring.push(learned({1, -18.5f}));

    EditorHarness second_window(params, bridge, state);
    second_window.frame();
    EXPECT_EQ(second_window.calls(), target_gesture(-18.5f, 1));
    EXPECT_NEAR(target(), -18.5f, 1e-4f);
    second_window.frames(3);
    EXPECT_EQ(second_window.calls().size(), 3u) << "the same count is not applied twice";
}

struct Case {
    const char* name;
    std::vector<Learn> arriving; // snapshots arriving in one frame, after one that recorded count 0
    std::optional<float> sent;   // target the frame writes, if any
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LearnCases : public LearnCount, public ::testing::WithParamInterface<Case> {};

TEST_P(LearnCases, WritesTheLearnedTarget) {
    const Case& c = GetParam();
    EditorHarness editor(params, bridge, state);
    bridge.snapshot_ring.push(learned({0, std::numeric_limits<float>::quiet_NaN()}));
    editor.frame();
    for (const Learn& learn : c.arriving) bridge.snapshot_ring.push(learned(learn));
    editor.frame();
    if (c.sent) {
        EXPECT_EQ(editor.calls(), target_gesture(*c.sent, 2));
        EXPECT_NEAR(target(), *c.sent, 1e-4f);
    } else {
        EXPECT_TRUE(editor.calls().empty());
        EXPECT_NEAR(target(), -14.0f, 1e-4f);
    }
    EXPECT_EQ(state.last_learn_count, c.arriving.back().count);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LearnCases,
    ::testing::Values(Case{"TwoLearnsInOneFrameTheLaterWins", {{1, -30.0f}, {2, -10.0f}}, -10.0f},
                      Case{"NotANumberIsIgnored", {{1, std::numeric_limits<float>::quiet_NaN()}}, std::nullopt},
                      Case{"InfinityIsIgnored", {{1, -std::numeric_limits<float>::infinity()}}, std::nullopt},
                      Case{"NonFiniteLaterDoesNotUndoAnEarlierLearn",
                           {{1, -22.0f}, {2, std::numeric_limits<float>::quiet_NaN()}},
                           -22.0f},
                      Case{"UnchangedCountIsNotALearn", {{0, -25.0f}}, std::nullopt},
                      Case{"BelowTheRangeClampsToMinus40", {{1, -45.0f}}, -40.0f},
                      Case{"AboveTheRangeClampsToZero", {{1, 2.0f}}, 0.0f},
                      Case{"CountWrapsAround", {{0xffffffffu, -16.0f}}, -16.0f}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// A learned target arriving while a pointer button is held (here on empty space) opens a
// gesture like a knob drag would; it ends in the first frame without a held button.
TEST_F(LearnCount, LearnedTargetDuringAPressEndsAfterRelease) {
    EditorHarness editor(params, bridge, state);
    bridge.snapshot_ring.push(learned({0, std::numeric_limits<float>::quiet_NaN()}));
    editor.frame();
    const ImVec2 empty_space(560.0f, 18.0f); // between the title and the header's selectors
    editor.ui().move_mouse(empty_space);
    editor.frame();
    editor.ui().mouse_down(true);
    editor.frame();

    bridge.snapshot_ring.push(learned({1, -26.0f}));
    editor.frame();
    const int learn_frame = editor.frame_count();
    editor.frames(5);
    const float n = params[param_target].normalize(-26.0f);
    EXPECT_EQ(editor.calls(), (std::vector<Call>{{Step::Begin, index_of(param_target), 0.0f, learn_frame},
                                                 {Step::Set, index_of(param_target), n, learn_frame}}));
    EXPECT_TRUE(state.gesture_open[0]);

    editor.ui().mouse_down(false);
    editor.frame();
    ASSERT_EQ(editor.calls().size(), 3u);
    EXPECT_EQ(editor.calls().back(), (Call{Step::End, index_of(param_target), 0.0f, editor.frame_count()}));
    EXPECT_FALSE(state.gesture_open[0]);
}

} // namespace
} // namespace stavel::test
