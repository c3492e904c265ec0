/*
 * Runs composed effects on a simulated clock and checks what the manager, the effect and its nodes
 * report after each update. A test registers a composition, starts it to get an identifier,
 * advances time in steps and reads the state back through that identifier. A node starts on one
 * update and counts its own time from the next, so most expectations lie one step later than the
 * plain sum of durations. Ending an effect removes it from the manager, so anything needed from it
 * has to be read before that.
 */
#include "AdvEffFixture.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CAdvEffect.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "engine/scene/Node.h"

#include <random>

namespace {

class CAdvEffMgrTest : public AdvEffFixture {
protected:
    void SetUp() override
    {
        AdvEffFixture::SetUp();
        // Composition 1 is there for every test: one node that starts at 0 and lasts 1000 ms.
        // Tests needing another timeline register their own under 2 or 3.
        compose(1, {node(0, 1000)});
    }

    // Dereferences the lookup, so the effect must still be running. Once it may have ended, ask
    // HasEffect instead.
    static CAdvEffect& effectOf(int64_t id) { return *adv().GetEffect(id); }
    static const AENodeExecInfo& nodeOf(int64_t id, size_t n = 0) { return effectOf(id).GetExecInfo().nodes[n]; }
    static CSimpleEffect* simpleOf(int64_t id, size_t n = 0)
    {
        // Goes from the effect's node to the simple effect playing for it. The result can be null,
        // for instance when the node has not started or has ended.
        return mgr().GetEffect(effectOf(id).GetNodeEffectId(n));
    }
};

TEST_F(CAdvEffMgrTest, IdentifiersStartAbove16777215AndRestartPastTheUpperBound)
{
    EXPECT_EQ(adv().StartAdvEff(1, 0, 0), 16777216);
    EXPECT_EQ(adv().StartAdvEff(1, 0, 0), 16777217);
    // This is 2^48 - 1, the last identifier of the range. It is still handed out, and only the
    // start after it goes back to 16777216.
    const int64_t lastOfRange = (int64_t{65536} << 32) - 1;
    adv().SetNextUniqueId(lastOfRange);
    EXPECT_EQ(adv().StartAdvEff(1, 0, 0), lastOfRange);
    EXPECT_EQ(adv().StartAdvEff(1, 0, 0), 16777216);
}

TEST_F(CAdvEffMgrTest, AMissingCompositionOrParentStartsNothingAndTakesNoIdentifier)
{
    EXPECT_EQ(adv().StartAdvEff(99, 0, 0), -1);
    EXPECT_EQ(adv().StartAdvEffAttach(1, nullptr, 0, 0), -1);
    EXPECT_EQ(adv().StartAdvEffAttach(99, scene(), 0, 0), -1);
    EXPECT_EQ(adv().GetRunningCount(), 0u);
    // The counter still stands at its first value, so the failed starts above used up no
    // identifier.
    EXPECT_EQ(adv().PeekNextUniqueId(), CAdvEffMgr::kFirstUniqueId);
    EXPECT_FALSE(adv().HasEffect(-1));
    EXPECT_EQ(adv().GetEffect(CAdvEffMgr::kFirstUniqueId), nullptr);
}

TEST_F(CAdvEffMgrTest, StartingPlacesTheEffectOnItsLayerWithItsSettings)
{
    const int64_t id = adv().StartAdvEff(1, 30, 40, 0, 6, true, 3, 2, false);
    CAdvEffect& effect = effectOf(id);
    EXPECT_EQ(effect.getParent(), CLayerManager::instance()->GetLayer(3));
    EXPECT_EQ(effect.GetDir(), 6);
    EXPECT_TRUE(effect.IsLoop());
    EXPECT_EQ(effect.getLocalZOrder(), 9999);
    int x = 0, y = 0;
    effect.GetPos(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

TEST_F(CAdvEffMgrTest, ANodeStartsAtItsTimeAndEndsOnceItsOwnTimeExceedsItsDuration)
{
    compose(2, {node(500, 1000)});
    const int64_t id = adv().StartAdvEff(2, 0, 0);
    // Three updates reach 125, 250 and 375 ms, all before the node's start at 500; the fourth
    // lands exactly on it and starts the node.
    for (int elapsed = 125; elapsed < 500; elapsed += 125) {
        advance(125);
        EXPECT_FALSE(nodeOf(id).started) << elapsed;
    }
    advance(125);
    ASSERT_TRUE(nodeOf(id).started);
    CSimpleEffect* simple = simpleOf(id);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->getParent(), &effectOf(id));
    EXPECT_EQ(simple->GetDir(), 2);
    // Its own time counts from the next update: 1000 ms after that it has not yet exceeded.
    for (int own = 125; own <= 1000; own += 125)
        advance(125);
    EXPECT_FALSE(nodeOf(id).ended);
    // Read now because the next update brings the own time to 1125 ms, past 1000, and removes the
    // effect; effectOf would then dereference null.
    const int64_t simpleId = effectOf(id).GetNodeEffectId(0);
    advance(125);
    EXPECT_FALSE(mgr().HasEffect(simpleId));
    // The last node ended, the effect finished and was ended on that very update.
    EXPECT_FALSE(adv().HasEffect(id));
    EXPECT_EQ(mgr().GetRunningCount(), 0u);
}

struct CtrlCase {
    const char* name;
    int type;
    std::array<int32_t, 8> params;
    // The node's current value of the type (first one of it) at the start, middle and end.
    int atStart;
    // Halfway between start and end, cut to a whole number: alpha from 255 to 0 gives 127.5,
    // expected as 127.
    int atMiddle;
    int atEnd;
};

int currentOf(const AENodeExecInfo& node, int type)
{
    // One component stands for each type, x for a move and red for a tint, so the first entry of
    // params is the target compared. Rotation falls to the default branch.
    switch (type) {
    case AE_CTRL_MOVE:
        return node.x;
    case AE_CTRL_TINT:
        return node.red;
    case AE_CTRL_ALPHA:
        return node.alpha;
    case AE_CTRL_SCALE:
        return node.scaleX;
    default:
        return node.rotation;
    }
}

TEST_F(CAdvEffMgrTest, EachControlRunsFromTheNodesValueToItsTargetOverItsShareOfTheDuration)
{
    // The start values are those the node helper gives: x 10, full colour and alpha of 255, a
    // scale of 100 and no rotation.
    const CtrlCase cases[] = {
        {"move", AE_CTRL_MOVE, {110, 60, 0, 0}, 10, 60, 110},
        {"tint", AE_CTRL_TINT, {55, 155, 0, 0, 0, 0}, 255, 155, 55},
        {"alpha", AE_CTRL_ALPHA, {0, 0}, 255, 127, 0},
        {"scale", AE_CTRL_SCALE, {200, 50, 0}, 100, 150, 200},
        {"rotate", AE_CTRL_ROTATE, {90, 0}, 0, 45, 90},
    };
    for (const CtrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 50 and 100 are percentages of the node's duration, so with 1000 ms the control runs from
        // 500 to 1000 ms of the node's own time.
        compose(3, {node(0, 1000, {ctrl(c.type, 50, 100, c.params)})});
        const int64_t id = adv().StartAdvEff(3, 0, 0);
        advance(125); // the node starts
        for (int own = 125; own < 500; own += 125) {
            advance(125);
            EXPECT_EQ(nodeOf(id).ctrls[0].state, AECtrlExecInfo::WAITING);
        }
        advance(125); // 500 ms: the control begins and is applied at t = 0
        EXPECT_EQ(currentOf(nodeOf(id), c.type), c.atStart);
        // 250 of the control's 500 ms have passed, which is its middle.
        advance(250);
        EXPECT_EQ(currentOf(nodeOf(id), c.type), c.atMiddle);
        advance(250);
        EXPECT_EQ(currentOf(nodeOf(id), c.type), c.atEnd);
        EXPECT_EQ(nodeOf(id).ctrls[0].state, AECtrlExecInfo::DONE);
        // At exactly 1000 ms the node has not yet exceeded its duration, so the effect is still
        // alive. Ending it here lets the next case register composition 3 anew with nothing
        // running.
        adv().EndAdvEff(id);
    }
}

TEST_F(CAdvEffMgrTest, AppliedValuesReachTheSimpleEffect)
{
    compose(3, {node(0, 1000,
                     {ctrl(AE_CTRL_MOVE, 0, 50, {110, 60}), ctrl(AE_CTRL_TINT, 0, 50, {55, 155, 5}),
                      ctrl(AE_CTRL_ALPHA, 0, 50, {51}), ctrl(AE_CTRL_SCALE, 0, 50, {200, 50}),
                      ctrl(AE_CTRL_ROTATE, 0, 50, {90})})});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    // All five controls span 0 to 50 percent, so 500 ms of own time bring each to its target in a
    // single step.
    advance(500);
    CSimpleEffect* simple = simpleOf(id);
    ASSERT_NE(simple, nullptr);
    int x = 0, y = 0;
    simple->GetPos(x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 60);
    const engine::Color3B colour = simple->GetInnerSprite()->getColor();
    EXPECT_EQ(colour.r, 55);
    EXPECT_EQ(colour.g, 155);
    EXPECT_EQ(colour.b, 5);
    // The node counts in whole numbers and the simple effect in fractions: alpha 51 of 255 becomes
    // 0.2, and scales of 200 and 50 percent become 2 and 0.5.
    EXPECT_FLOAT_EQ(simple->GetAlpha(), 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(simple->GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(simple->GetScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(simple->getRotation(), 90.0f);
}

TEST_F(CAdvEffMgrTest, OfTwoControlsOfOneTypeTheLaterInTheListWins)
{
    compose(3, {node(0, 1000, {ctrl(AE_CTRL_ROTATE, 0, 100, {90}), ctrl(AE_CTRL_ROTATE, 0, 100, {-90})})});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    advance(500);
    // At 500 of 1000 ms the first control alone would give 45 and the second -45. The values are
    // neither added nor averaged; the second overwrites the first.
    EXPECT_EQ(nodeOf(id).rotation, -45);
    EXPECT_FLOAT_EQ(simpleOf(id)->getRotation(), -45.0f);
}

TEST_F(CAdvEffMgrTest, AControlThatTakesNoTimeSetsItsTargetAtOnce)
{
    // End at its start, end before its start, and a node without duration.
    compose(3, {node(0, 1000, {ctrl(AE_CTRL_ALPHA, 50, 50, {100})}),
                node(0, 1000, {ctrl(AE_CTRL_ALPHA, 50, 20, {100})}), node(0, 0, {ctrl(AE_CTRL_ALPHA, 0, 100, {100})})});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    advance(125);
    // Own time is 125 ms, already past this node's duration of 0, yet its control must have been
    // applied.
    EXPECT_EQ(nodeOf(id, 2).alpha, 100);
    // Brings the own time to 625 ms, past the 500 ms at which the other two controls begin.
    advance(500);
    EXPECT_EQ(nodeOf(id, 0).alpha, 100);
    EXPECT_EQ(nodeOf(id, 1).alpha, 100);
    EXPECT_FLOAT_EQ(simpleOf(id, 0)->GetAlpha(), 100.0f / 255.0f);
}

TEST_F(CAdvEffMgrTest, AScaleOfEightyWithoutYIsEightyPercentBothWays)
{
    AdvEffNodeData scaled = node(0, 1000);
    // Only X is set and Y stays as the helper left it, so the Y scale checked below has to follow
    // X.
    scaled.base.scaleX = 80;
    compose(3, {scaled});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    EXPECT_FLOAT_EQ(simpleOf(id)->GetScale(), 0.8f);
    EXPECT_FLOAT_EQ(simpleOf(id)->GetScaleY(), 0.8f);
}

TEST_F(CAdvEffMgrTest, ALoopingEffectRestartsItsTimelineUnderTheSameIdentifier)
{
    compose(3, {node(0, 250)});
    const int64_t id = adv().StartAdvEff(3, 0, 0, 0, 2, true);
    advance(125);
    // Kept to show that the restart replaces the simple effect, although the composed effect keeps
    // its identifier.
    const int64_t firstSimple = effectOf(id).GetNodeEffectId(0);
    advance(125);
    advance(125);
    advance(125); // own time 375 > 250: the node ends, every node finished: the timeline restarts
    EXPECT_FALSE(mgr().HasEffect(firstSimple));
    ASSERT_TRUE(adv().HasEffect(id));
    // The overshoot is dropped: the node ran to 375 ms instead of 250, but the new round begins at
    // 0 and its node waits for the next update.
    EXPECT_EQ(effectOf(id).GetExecInfo().elapsed, 0);
    EXPECT_FALSE(nodeOf(id).started);
    advance(125);
    EXPECT_TRUE(nodeOf(id).started);
    EXPECT_TRUE(mgr().HasEffect(effectOf(id).GetNodeEffectId(0)));
    EXPECT_FALSE(effectOf(id).IsFinish());
}

TEST_F(CAdvEffMgrTest, WithoutEndOnFinishTheFinishedEffectStaysUntilEnded)
{
    compose(3, {node(0, 0)});
    const int64_t id = adv().StartAdvEff(3, 0, 0, 0, 2, false, 2, 0, false);
    // The first update starts the node, the second ends it at 125 ms against a duration of 0, and
    // the third shows that the finished effect is not removed.
    advance(125);
    advance(125);
    advance(125);
    ASSERT_TRUE(adv().HasEffect(id));
    EXPECT_TRUE(effectOf(id).IsFinish());
    adv().EndAdvEff(id);
    EXPECT_FALSE(adv().HasEffect(id));
}

TEST_F(CAdvEffMgrTest, EndingMidControlEndsTheNodesSimpleEffectsAndLeavesTheLayer)
{
    compose(3, {node(0, 1000, {ctrl(AE_CTRL_MOVE, 0, 100, {500, 500})}), node(0, 1000)});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    advance(250);
    // Both identifiers are read before EndAdvEff, since the effect they come from is gone
    // afterwards.
    const int64_t first = effectOf(id).GetNodeEffectId(0);
    const int64_t second = effectOf(id).GetNodeEffectId(1);
    ASSERT_TRUE(mgr().HasEffect(first));
    adv().EndAdvEff(id);
    EXPECT_FALSE(adv().HasEffect(id));
    EXPECT_FALSE(mgr().HasEffect(first));
    EXPECT_FALSE(mgr().HasEffect(second));
    EXPECT_EQ(CLayerManager::instance()->GetLayer(2)->getChildrenCount(), 0u);
}

TEST_F(CAdvEffMgrTest, AnAttachedEffectFollowsItsMovingParent)
{
    engine::Node* holder = engine::Node::create();
    scene()->addChild(holder);
    holder->setPosition(100, 50);
    const int64_t id = adv().StartAdvEffAttach(1, holder, 5, 6);
    ASSERT_NE(id, -1);
    EXPECT_EQ(effectOf(id).GetPosType(), CAdvEffect::POS_PARENT);
    EXPECT_EQ(effectOf(id).getLocalZOrder(), -1);
    // Started on this update, the node's effect places itself on its own next one.
    advance(125);
    advance(125);
    const engine::Vec2 before = simpleOf(id)->convertToWorldSpace(engine::Vec2());
    // The holder's position, the offset given at the attach and the node's own offset of (10, 20)
    // add up: 100 + 5 + 10 = 115. Moving the holder changes only the first term.
    EXPECT_FLOAT_EQ(before.x, 100 + 5 + 10);
    EXPECT_FLOAT_EQ(before.y, 50 + 6 + 20);
    holder->setPosition(40, 30);
    advance(125);
    const engine::Vec2 after = simpleOf(id)->convertToWorldSpace(engine::Vec2());
    EXPECT_FLOAT_EQ(after.x, 40 + 5 + 10);
    EXPECT_FLOAT_EQ(after.y, 30 + 6 + 20);
}

TEST_F(CAdvEffMgrTest, ANodeWhoseSimpleEffectIsMissingEndsAndTheOthersRunOn)
{
    AdvEffNodeData missing = node(0, 1000);
    missing.base.effect = 999;
    // Looping art that is missing lingers, unseen, for the node's duration; one-shot art ends.
    missing.base.loop = 0;
    compose(3, {missing, node(0, 500)});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    advance(125);
    advance(125);
    // The first node ends long before its 1000 ms, while the second, at 250 of 500 ms, is
    // untouched by that.
    EXPECT_TRUE(nodeOf(id, 0).ended);
    EXPECT_FALSE(nodeOf(id, 1).ended);
    EXPECT_NE(simpleOf(id, 1), nullptr);
}

TEST_F(CAdvEffMgrTest, ReloadingTheTableKeepsTheRunningEffectsCompositions)
{
    compose(3, {node(0, 500, {ctrl(AE_CTRL_ALPHA, 0, 100, {0})})});
    const int64_t id = adv().StartAdvEff(3, 0, 0);
    advance(125);
    // Drops the table while the effect is running. The effect has to go on with the composition it
    // started with, including the control still under way.
    adv().GetDataMgr()->Release();
    for (int ms = 0; ms < 500; ms += 125)
        advance(125);
    EXPECT_EQ(nodeOf(id).alpha, 0);
    // Own time goes from 500 to 625 ms, so the node and with it the effect end on schedule in
    // spite of the release.
    advance(125);
    EXPECT_FALSE(adv().HasEffect(id));
}

TEST_F(CAdvEffMgrTest, PausedNothingAdvances)
{
    const int64_t id = adv().StartAdvEff(1, 0, 0);
    adv().Pause();
    advance(125);
    // The node is due at 0, so a single update would have started it had the manager not been
    // paused.
    EXPECT_FALSE(nodeOf(id).started);
    adv().Resume();
    advance(125);
    EXPECT_TRUE(nodeOf(id).started);
}

TEST_F(CAdvEffMgrTest, TheGlobalScaleReachesEveryRunningEffect)
{
    const int64_t id = adv().StartAdvEff(1, 0, 0);
    adv().SetGlobalScale(2.0f);
    EXPECT_FLOAT_EQ(effectOf(id).getScaleX(), 2.0f);
    // An effect started after the call takes over the scale too, so the manager has to keep it and
    // not just pass it to the effects running then.
    const int64_t later = adv().StartAdvEff(1, 0, 0);
    EXPECT_FLOAT_EQ(effectOf(later).GetGlobalScale(), 2.0f);
}

struct RandomCase {
    int first;
    int second;
    int32_t r;
    int ranged;
    int spread;
};

TEST(AdvEffRandomTest, RangedAndSpreadValuesFollowTheirRules)
{
    // ranged(first, second, r) and spread(first, second, r)
    const RandomCase cases[] = {
        {10, 0, 12345, 10, 10},          // no maximum, no spread
        {10, 20, 25, 15, 10 + 10 - 5},   // 25 mod 10
        {10, 10, 7, 10, 10 + 5 - 7},     // a difference of 0
        {20, 10, 25, 25, 20 + 5 - 5},    // a maximum below the minimum: the remainder stays positive
        {0, 7, 2147483646, 0, 3},        // the largest draw, a multiple of 7
        {-5, 5, 3, -2, -5 + 2 - 3},
    };
    // Ranged adds r mod (second - first) to first, and spread adds second / 2 - r mod second. For
    // 10, 20 and 25 that is 10 + 5 = 15 and 10 + 10 - 5 = 15. A second value of 0, or a difference
    // of 0, must return first without dividing.
    for (const RandomCase& c : cases) {
        EXPECT_EQ(CAdvEffMgr::RangedValue(c.first, c.second, c.r), c.ranged) << c.first << " " << c.second;
        EXPECT_EQ(CAdvEffMgr::SpreadValue(c.first, c.second, c.r), c.spread) << c.first << " " << c.second;
    }
}

TEST_F(CAdvEffMgrTest, RandomSpreadRepeatsForTheSameSeed)
{
    AdvEffNodeData spread = node(0, 1000);
    spread.base.spreadX = 40;
    spread.base.alphaMax = 100;
    spread.base.alpha = 50;
    compose(3, {spread});
    auto draw = [&] {
        // Seeding before the start puts every draw of this effect after the seed, and ending the
        // effect below keeps it from drawing into the next round.
        adv().SetRandomSeed(42);
        const int64_t id = adv().StartAdvEff(3, 0, 0);
        advance(125);
        const AENodeExecInfo& n = nodeOf(id);
        const std::pair<int, int> drawn{n.x, n.alpha};
        adv().EndAdvEff(id);
        return drawn;
    };
    const auto first = draw();
    EXPECT_EQ(draw(), first);
    std::minstd_rand reference(42);
    // The order of the draws is part of the check: x takes the first number and alpha the second.
    // Another draw before or between them would break the comparison.
    const int32_t rx = int32_t(reference());
    const int32_t ra = int32_t(reference());
    EXPECT_EQ(first.first, CAdvEffMgr::SpreadValue(10, 40, rx));
    EXPECT_EQ(first.second, CAdvEffMgr::RangedValue(50, 100, ra));
}

} // namespace
