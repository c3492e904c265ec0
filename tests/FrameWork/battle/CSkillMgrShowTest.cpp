// Show skills and the move modes that react to confirmed hits, through the real hit checks.
#include "SkillHitFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDt = 0.05f;
constexpr int kCasterType = 3, kCasterIndex = 8;
constexpr int kCasterX = 400, kCasterY = 400;

class CSkillMgrShowTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        caster = place(kCasterType, kCasterIndex, kCasterX, kCasterY);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // caster without checking it.
        ASSERT_NE(caster, nullptr);
    }

    CChara* caster = nullptr;
};

TEST_F(CSkillMgrShowTest, AShowSkillCallsTheHookInEveryFrameOfAHittingStepWithoutATarget)
{
    CSkillData s = skill(1, 0, {step(0, 0.2f), step(0, 0.4f)});
    s.hitbackDist = 30;
    s.steps[0].hitCount = 2;
    s.steps[0].radius = 200;
    s.steps[0].hitStayOverride = 9;
    s.steps[1].radius = 200;
    install({s});
    // This character stands inside the radius of 200, yet the hook must still report (-1, -1): a
    // show skill does not look for targets.
    place(2, 1, kCasterX + 20, kCasterY);
    recordHits(true);
    const int uid = skills().StartShowSkill(1, kCasterType, kCasterIndex, kCasterX + 100, kCasterY, 4, 5, false);
    ASSERT_NE(uid, -1);
    EXPECT_FALSE(skills().IsSkillCheckDamage(uid));
    int calls = 0;
    // Four frames of 0.05 s cover the 0.2 s of the first step. Its hitCount of 2 does not limit
    // the calls, which come once a frame, all with wave 0.
    for (int i = 0; i < 4; ++i) {
        frame(kDt);
        const std::vector<HookCall> hits = takeHits();
        // Must be fatal, since front() on an empty list is undefined.
        ASSERT_EQ(hits.size(), 1u) << "frame " << i + 1;
        const HookCall& call = hits.front();
        EXPECT_EQ(call.target(), CHARA_ID(-1, -1));
        EXPECT_EQ(call.args[4], uid);
        EXPECT_EQ(call.waveSerial(), 0);
        EXPECT_EQ(call.args[9], 30) << "the skill's knock-back";
        EXPECT_EQ(call.args[10], 9) << "the step's hit stay";
        EXPECT_EQ(call.args[12], 4);
        EXPECT_EQ(call.args[13], 5);
        EXPECT_EQ(call.args[15], 1);
        ++calls;
    }
    frames(4, kDt);
    EXPECT_TRUE(takeHits().empty()) << "the hitting step is over; the other one never hits";
    EXPECT_EQ(calls, 4);
}

TEST_F(CSkillMgrShowTest, AConfirmedHitChainsTheAreaOnWhereItHit)
{
    ATTACK_RADIO_INFO chain = step(0, 2.0f);
    chain.moveMode = 3;
    chain.modeParam = 1;
    chain.moveSpeed = 200;
    chain.hitCount = 1;
    chain.radius = 40;
    // Clear of the caster, who is a candidate like anyone else.
    chain.offsetDist = 120;
    // Its own start time of 5 s lies far beyond the 2 s simulated below, so only the chain can
    // start it.
    ATTACK_RADIO_INFO chained = step(5.0f, 0.5f);
    chained.originType = 3;
    install({skill(1, 0, {chain, chained})});
    // The area starts at x 520 and moves 10 pixels a frame, so it has to travel before its radius
    // of 40 comes near this target at x 640.
    place(2, 1, kCasterX + 240, kCasterY);
    recordHits(true);
    cast(10, 1, caster, kCasterX + 300, kCasterY);
    float hitX = 0;
    for (int i = 0; i < 40 && stepState(10, 1) == CSkillExecInfo::STEP_WAITING; ++i) {
        // Read before the frame, so that when the loop ends it holds the centre from which the
        // area was handed on, not a later one.
        hitX = area(10, 0).x;
        frame(kDt);
    }
    ASSERT_EQ(stepState(10, 1), CSkillExecInfo::STEP_RUNNING);
    EXPECT_EQ(stepState(10, 0), CSkillExecInfo::STEP_DONE);
    // Running out of time would also start the chained step, so this shows that a hit took place.
    EXPECT_FALSE(takeHits().empty());
    EXPECT_FLOAT_EQ(area(10, 1).startX, std::trunc(hitX)) << "where the first area was confirmed";
}

TEST_F(CSkillMgrShowTest, AConfirmedHitSlowsTheAreaOncePerWave)
{
    ATTACK_RADIO_INFO slowing = step(0, 1.0f);
    slowing.moveMode = 2;
    slowing.modeParam = 50;
    slowing.moveSpeed = 40;
    slowing.hitCount = 2;
    slowing.radius = 80;
    install({skill(1, 0, {slowing})});
    // The target stays in reach throughout: the area moves at most 36 pixels in 18 frames, well
    // within its radius of 80.
    place(2, 1, kCasterX + 20, kCasterY);
    recordHits(true);
    cast(10, 1, caster, kCasterX + 300, kCasterY);
    frames(2, kDt);
    EXPECT_FLOAT_EQ(area(10, 0).velocityX, 20) << "the first wave";
    // The hits go on through frame 10, but the speed was already cut from 40 to 20 by modeParam 50
    // and must not be cut again in this wave.
    frames(8, kDt);
    EXPECT_FLOAT_EQ(area(10, 0).velocityX, 20) << "still the first wave";
    frames(8, kDt);
    EXPECT_FLOAT_EQ(area(10, 0).velocityX, 10) << "once more in the second wave";
}

} // namespace
