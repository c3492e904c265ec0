/*
 * Checks which pose changes are accepted: state 5 refuses both 0 and itself, while repeating state
 * 1 or 2 is accepted without counting as a change.
 */
#include "FrameWork/chara/CPoseState.h"

#include <gtest/gtest.h>

namespace {

TEST(PoseState, TransitionRules)
{
    const struct {
        PoseType from, to;
        bool allowed;
    } cases[] = {{0, 1, true}, {1, 2, false}, {1, 3, true}, {2, 1, true}, {1, 1, true},
                 {5, 0, false}, {5, 5, false}, {3, 5, true}, {2, 2, true}};
    for (const auto& c : cases) {
        CPoseState pose;
        // State 5 is entered by way of 4 here; clearChanged() below then wipes the mark left by
        // these setup steps.
        pose.setState(c.from == 5 ? 4 : c.from);
        if (c.from == 5)
            pose.setState(5);
        ASSERT_EQ(pose.getState(), c.from);
        pose.clearChanged();
        EXPECT_EQ(pose.canTransite(c.to), c.allowed) << c.from << " -> " << c.to;
        EXPECT_EQ(pose.setState(c.to), c.allowed);
        EXPECT_EQ(pose.getState(), c.allowed ? c.to : c.from);
        // Only a real change marks the state changed.
        EXPECT_EQ(pose.isChanged(), c.allowed && c.to != c.from) << c.from << " -> " << c.to;
    }
}

} // namespace
