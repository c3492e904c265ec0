/*
 * Checks the timed holds and the switches that decide whether moving and acting are allowed. Holds
 * are given in milliseconds and run down by Update in seconds, while the switches work at once.
 */
#include "FrameWork/battle/CConditionMgr.h"

#include <gtest/gtest.h>

namespace {

TEST(CConditionMgr, StartsFreeToMoveAndAct)
{
    CConditionMgr* c = CConditionMgr::instance();
    EXPECT_EQ(c, CConditionMgr::instance());
    EXPECT_TRUE(c->IsMoveable());
    EXPECT_TRUE(c->IsActable());
    EXPECT_FALSE(c->IsInHoldMove());
    EXPECT_FALSE(c->IsInHoldAttack());
    EXPECT_FALSE(c->IsInSuper());
}

TEST(CConditionMgr, HoldTimesCountDownAndStopAtZero)
{
    CConditionMgr c;
    c.mfHoldMoveTime(500);
    EXPECT_FALSE(c.IsMoveable());
    EXPECT_TRUE(c.IsActable());
    // 500 ms less 0.3 s leaves 0.2 s, so the hold is still on; the next 0.3 s takes it past zero.
    c.Update(0.3f);
    EXPECT_FALSE(c.IsMoveable());
    EXPECT_TRUE(c.IsInHoldMove());
    c.Update(0.3f);
    EXPECT_TRUE(c.IsMoveable());
    EXPECT_FALSE(c.IsInHoldMove());

    c.mfHoldAttackTime(100);
    c.mfHoldAttackTime(50);   // replaces, does not add
    EXPECT_FALSE(c.IsActable());
    // Uses up exactly the 50 ms.
    c.Update(0.05f);
    EXPECT_TRUE(c.IsActable());
    EXPECT_FALSE(c.IsInHoldAttack());
}

TEST(CConditionMgr, SwitchesOverrideTheTimes)
{
    CConditionMgr c;
    c.mbMoveable(false);
    EXPECT_FALSE(c.IsMoveable());
    EXPECT_TRUE(c.IsActable());
    c.mbMoveable(true);
    c.mbDeath(true);
    EXPECT_FALSE(c.IsMoveable());
    EXPECT_FALSE(c.IsActable());
    c.mbDeath(false);
    EXPECT_TRUE(c.IsMoveable());
}

} // namespace
