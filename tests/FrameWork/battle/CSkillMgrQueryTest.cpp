/*
 * Checks the queries of CSkillMgr that start no skill: lock ranges, reach tests, lists of hit
 * characters and plain table values. Before a test runs, SetUp prepares the hit fixture and
 * installs the small skill table from querySkills, so the expected numbers follow from that table
 * and from where the test places its characters. Arrays of characters go through idsOf, which
 * turns them into comparable identifiers and frees them. The last test calls some of the same
 * queries from Lua to check the arguments and results on that way.
 */
#include "SkillHitFixture.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/chara/CCharaMgr.h"

#include <gtest/gtest.h>

namespace {

// Identifiers of the rows built by querySkills. kMissing is deliberately given no row, so it
// stands for a skill the table does not know.
enum SkillIds {
    kNoLock = 1,    // lockType 0, derived range 64
    kOffset = 2,    // lockType 0, radius 50 + offsetDist 100
    kFixed = 3,     // lockType 1, lockRange 100
    kDerived = 4,   // lockType 1, dash 100 + offset 10 + radius 50 + 100 px/s for 0.5 s
    kNoSteps = 5,   // lockType 1, lockRange 0, no steps
    kAhead = 6,     // lockRange 150, first step 100 pixels ahead with radius 64
    kPlain = 7,     // the plain values
    kMissing = 99,
};

// Leaves the step list empty. A skill built by this alone can have a lock range only from
// lockRange, which is why kNoSteps with lockRange 0 ends up with range 0.
CSkillData lockSkill(int id, int lockType, int lockRange)
{
    CSkillData skill;
    skill.id = id;
    skill.lockType = lockType;
    skill.lockRange = lockRange;
    return skill;
}

ATTACK_RADIO_INFO stepOf(int radius, int offsetDist, int moveSpeed, float duration)
{
    ATTACK_RADIO_INFO step;
    step.radius = radius;
    step.offsetDist = offsetDist;
    step.moveSpeed = moveSpeed;
    step.duration = duration;
    return step;
}

std::vector<CSkillData> querySkills()
{
    CSkillData noLock = lockSkill(kNoLock, 0, 0);
    noLock.steps = {stepOf(0, 0, 0, 0.5f)};
    CSkillData offset = lockSkill(kOffset, 0, 0);
    offset.steps = {stepOf(50, 100, 0, 0.5f)};
    CSkillData derived = lockSkill(kDerived, 1, 0);
    derived.moveDist = 100;
    // The second step is a decoy: its large numbers would push the result far beyond 210 if the
    // range were taken from more than the first step.
    derived.steps = {stepOf(50, 10, 100, 0.5f), stepOf(500, 500, 500, 5)};
    CSkillData ahead = lockSkill(kAhead, 0, 150);
    ahead.steps = {stepOf(64, 100, 0, 0.5f)};
    CSkillData plain = lockSkill(kPlain, 2, 0);
    plain.moveDist = 31;
    plain.hitbackDist = 32;
    plain.hitStay = 33;
    plain.holdTimeAct = 450;
    plain.previewRange1 = 1;
    plain.previewRange2 = 2;
    plain.previewRange3 = 3;
    plain.steps = {stepOf(1, 0, 0, 1), stepOf(1, 0, 0, 1)};
    // The counts differ so that the expected total of 7 can come only from adding both steps, 2 +
    // 5.
    plain.steps[0].hitCount = 2;
    plain.steps[1].hitCount = 5;
    // Both hold times are set here, unlike in the plain row, so the tests can tell an explicit
    // holdTimeMove from one that falls back to holdTimeAct.
    CSkillData moveHold = lockSkill(kFixed, 1, 100);
    moveHold.holdTimeAct = 300;
    moveHold.holdTimeMove = 120;
    return {noLock, offset, moveHold, derived, lockSkill(kNoSteps, 1, 0), ahead, plain};
}

class CSkillMgrQueryTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        install(querySkills());
    }

    // The characters of an array as identifiers, in array order.
    static std::vector<CHARA_ID> idsOf(ArrayDelegate* array)
    {
        std::vector<CHARA_ID> ids;
        // A null array skips the loop and gives an empty list, so a test that must tell null from
        // an empty array compares the pointer itself.
        for (int i = 0; array && i < array->count(); ++i) {
            const auto* chara = dynamic_cast<const CChara*>(array->objectAtIndex(i));
            ids.emplace_back(chara->GetCharTypeID(), chara->GetIndex());
        }
        // The helper takes ownership: the array is gone after the call, and deleting null does
        // nothing.
        delete array;
        return ids;
    }
};

TEST_F(CSkillMgrQueryTest, LockRangeComesFromTheTableOrFromTheFirstStep)
{
    struct Case {
        int skillId;
        bool force;
        int expected;
    };
    // With force false and lockType 0 the answer is 0 whatever the steps hold; force true derives
    // the range anyway. For kOffset that is 50 + 100 = 150, for kDerived 100 + 10 + 50 + 100 * 0.5
    // = 210. A first step whose parts add up to 0 still gives 64, but without any step the answer
    // stays 0.
    const Case cases[] = {
        {kNoLock, false, 0}, {kNoLock, true, 64},   {kOffset, true, 150}, {kOffset, false, 0},
        {kFixed, false, 100}, {kDerived, false, 210}, {kNoSteps, true, 0},  {kMissing, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skills().GetSkillLockRange(c.skillId, c.force, 0, 0), c.expected)
            << "skill " << c.skillId << (c.force ? " forced" : "");
}

TEST_F(CSkillMgrQueryTest, LockRangeScalesWithTheCharacterOnlyWhenAsked)
{
    CChara* big = place(2, 5, 100, 100);
    big->SetGlobalScale(1.5f);
    // Asked before the switch is set, to show that the character's scale of 1.5 has no effect by
    // default.
    EXPECT_EQ(skills().GetSkillLockRange(kFixed, false, 2, 5), 100);
    skills().SetPlayerSkillScale(true);
    // 100 * 1.5 = 150. The last two arguments name the character whose scale is used.
    EXPECT_EQ(skills().GetSkillLockRange(kFixed, false, 2, 5), 150);
    EXPECT_EQ(skills().GetSkillLockRange(kFixed, false, 0, 5), 100) << "type 0 is not looked up";
    EXPECT_EQ(skills().GetSkillLockRange(kFixed, false, 2, 6), 100) << "a missing character scales by 1";
}

TEST_F(CSkillMgrQueryTest, HitTargetMustBeTenPixelsInsideTheLockRange)
{
    const CChara* caster = place(2, 1, 400, 400);
    struct Case {
        int dx, dy;
        bool expected;
    };
    // Range 100: a truncated distance of 89 is in reach, 90 is not.
    const Case cases[] = {{89, 0, true}, {90, 0, false}, {0, -89, true}, {63, 63, true}, {64, 64, false}};
    // The target is placed anew under the same identifier for each row. The diagonal rows show the
    // truncation: 63,63 is 89.1 pixels away and counts as 89, while 64,64 is 90.5 and counts as
    // 90, which is out of reach.
    for (const Case& c : cases) {
        place(2, 2, 400 + c.dx, 400 + c.dy);
        EXPECT_EQ(skills().CheckSkillHitTarget(2, 1, kFixed, 2, 2), c.expected) << c.dx << "," << c.dy;
    }
    EXPECT_FALSE(skills().CheckSkillHitTarget(2, 1, kMissing, 2, 2));
    EXPECT_FALSE(skills().CheckSkillHitTarget(2, 1, kNoSteps, 2, 2)) << "range 0";
    EXPECT_FALSE(skills().CheckSkillHitTarget(2, 1, kFixed, 2, 3)) << "no such target";
    EXPECT_FALSE(skills().CheckSkillHitTarget(2, 9, kFixed, 2, 2)) << "no such caster";
    (void)caster;
}

TEST_F(CSkillMgrQueryTest, HitArrayListsTheDiskInIdentifierOrderThenThePlayer)
{
    // Distances from this caster are 60 for (2, 30), 70 for (2, 4), 110 for (3, 7), 300 for (2, 8)
    // and about 57 for the player, against a range of 100. The nearer (2, 30) is placed first yet
    // listed after (2, 4), so neither distance nor creation order decides.
    place(4, 1, 400, 400);
    place(2, 30, 460, 400);
    place(2, 4, 400, 470);
    place(3, 7, 400, 290) /* its cells lie outside the disk */;
    place(2, 8, 700, 400);
    placePlayer(77, 440, 440);
    EXPECT_EQ(idsOf(skills().GetSkillHitArray(4, 1, kFixed)),
              (std::vector<CHARA_ID>{{2, 4}, {2, 30}, {CHARA_ID::kRoleType, 77}}));
    // Now the disk is centred on the player at (440, 440). The former caster is about 57 pixels
    // away and appears as an ordinary target.
    EXPECT_EQ(idsOf(skills().GetSkillHitArray(CHARA_ID::kRoleType, 77, kFixed)),
              (std::vector<CHARA_ID>{{2, 4}, {2, 30}, {4, 1}})) << "the player casting is not appended";
    EXPECT_EQ(skills().GetSkillHitArray(4, 1, kMissing), nullptr);
    EXPECT_EQ(skills().GetSkillHitArray(4, 2, kFixed), nullptr);
    EXPECT_EQ(skills().GetSkillHitArray(4, 1, kNoSteps), nullptr) << "range 0";
}

TEST_F(CSkillMgrQueryTest, DummyCasterNeverListsThePlayer)
{
    // The player stands only 20 pixels from the dummy, well inside the range of 100, so the empty
    // list must come from the caster's type and not from distance.
    CChara* dummy = CCharaMgr::getInstance()->CreateDummy();
    dummy->SetPos(400, 400, true);
    placePlayer(77, 420, 400);
    EXPECT_TRUE(idsOf(skills().GetSkillHitArray(CHARA_ID::kDummyType, dummy->GetIndex(), kFixed)).empty());
}

TEST_F(CSkillMgrQueryTest, DirectedHitArrayLooksAroundTheFirstStepAheadOfTheCaster)
{
    CChara* caster = place(4, 1, 400, 400);
    // The facing decides where the area lies: turned to the right, the first step's centre is at
    // (500, 400), exactly on character (2, 1).
    caster->DirToPoint(600, 400);
    place(2, 1, 500, 400);
    place(2, 2, 400, 460) /* near the caster, far from the area */;
    // The player is 140 pixels from the caster, inside the lock range of 150, but about 172 from
    // the area's centre, far beyond its radius of 64. Measured like the others, the player would
    // be left out.
    placePlayer(77, 400, 540);
    EXPECT_EQ(idsOf(skills().GetSkillDirHitArray(4, 1, kAhead)),
              (std::vector<CHARA_ID>{{2, 1}, {CHARA_ID::kRoleType, 77}}))
        << "the player is measured from the caster";
    EXPECT_EQ(skills().GetSkillDirHitArray(4, 1, kNoSteps), nullptr);
    EXPECT_EQ(skills().GetSkillDirHitArray(4, 1, kMissing), nullptr);
}

TEST_F(CSkillMgrQueryTest, PlainQueriesReadTheTableAndGiveZeroForAMissingSkill)
{
    int act = -1, move = -1;
    skills().GetSkillHoldTime(kPlain, act, move);
    EXPECT_EQ(act, 450);
    EXPECT_EQ(move, 450) << "holdTimeMove -1 follows holdTimeAct";
    skills().GetSkillHoldTime(kFixed, act, move);
    EXPECT_EQ(act, 300);
    EXPECT_EQ(move, 120);
    // The outputs still hold 300 and 120 from the call before, so the zeros show that a missing
    // skill overwrites them.
    skills().GetSkillHoldTime(kMissing, act, move);
    EXPECT_EQ(act, 0);
    EXPECT_EQ(move, 0);

    EXPECT_EQ(skills().GetSkillMoveDist(kPlain), 31);
    EXPECT_EQ(skills().GetSkillHitbackDist(kPlain), 32);
    EXPECT_EQ(skills().GetSkillHitStay(kPlain), 33);
    EXPECT_EQ(skills().GetSkillLockType(kPlain), 2);
    EXPECT_EQ(skills().GetSkillHoldTimeAct(kPlain), 450);
    EXPECT_EQ(skills().GetSkillHoldTimeMove(kFixed), 120);
    EXPECT_EQ(skills().GetSkillHitCount(kPlain), 7);
    EXPECT_TRUE(skills().IsSkillExsit(kPlain));
    int a = -1, b = -1, c = -1;
    skills().GetSkillPreviewRange(kPlain, a, b, c);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(skills().GetSkillPreviewRangeInfo(kPlain), (std::vector<float>{1, 2, 3}));
    // Only the offset of 100 counts here; the radius of 50, which the lock range does add, is left
    // out.
    EXPECT_EQ(skills().GetSkillFirstRangeDist(skills().GetSkillDataMgr()->GetSkillData(kOffset)), 100);
    EXPECT_EQ(skills().GetSkillFirstRangeDist(skills().GetSkillDataMgr()->GetSkillData(kNoSteps)), 0);

    // The queries share one signature, so a list of member pointers runs the same missing-skill
    // check over them.
    for (int (CSkillMgr::*query)(int) const :
         {&CSkillMgr::GetSkillMoveDist, &CSkillMgr::GetSkillHitbackDist, &CSkillMgr::GetSkillHitStay,
          &CSkillMgr::GetSkillLockType, &CSkillMgr::GetSkillHoldTimeAct, &CSkillMgr::GetSkillHoldTimeMove,
          &CSkillMgr::GetSkillHitCount})
        EXPECT_EQ((skills().*query)(kMissing), 0);
    EXPECT_FALSE(skills().IsSkillExsit(kMissing));
    skills().GetSkillPreviewRange(kMissing, a, b, c);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 0, 0}));
    // The vector form marks a missing skill with -1 in front, whereas the form with three outputs
    // gives plain zeros.
    EXPECT_EQ(skills().GetSkillPreviewRangeInfo(kMissing), (std::vector<float>{-1, 0, 0}));
}

TEST_F(CSkillMgrQueryTest, QueriesReachTheScripts)
{
    place(2, 1, 400, 400);
    place(2, 2, 450, 400);
    EXPECT_EQ(run("return CSkillMgr:getInstance():GetSkillLockRange(" + std::to_string(kOffset) + ", true)"), 150);
    // Leaving out the second argument must act like false, so the lockType 0 skill gives 0 instead
    // of 150.
    EXPECT_EQ(run("return CSkillMgr:getInstance():GetSkillLockRange(" + std::to_string(kOffset) + ")"), 0);
    // The count is read before the script releases the array. It is 1 because the caster (2, 1)
    // does not list itself.
    EXPECT_EQ(run("local a = CSkillMgr:getInstance():GetSkillHitArray(2, 1, " + std::to_string(kFixed) +
                  ") local n = a:count() a:release() return n"),
              1);
    EXPECT_EQ(run("return CSkillMgr:getInstance():CheckSkillHitTarget(2, 1, " + std::to_string(kFixed) +
                  ", 2, 2) and 1 or 0"),
              1);
}

} // namespace
