/*
 * Runs skills through the skill manager with tables built in each test and frames stepped by hand,
 * then checks when they end and what they leave behind. The casters and the table normally come
 * first, because a start looks both up and is refused when one is absent. A started skill gets a
 * record in `running` that the frames advance; it is found by its unique id, which counts as ended
 * once the record is gone. Effects live in their own manager, so their ids are copied from the
 * record while the skill runs and looked up there afterwards.
 */
#include "SkillFixture.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"

#include <gtest/gtest.h>

namespace {

// Exact in binary: elapsed times add up without rounding.
constexpr float kDt = 0.125f;

class CSkillMgrTest : public SkillFixture {};

TEST_F(CSkillMgrTest, ASkillWithoutStepsEndsOnTheFirstUpdateAfterItsHoldTime)
{
    role(320, 320);
    // The second argument is the hold time in milliseconds: 500 is 0.5 s, or four updates of 0.125
    // s.
    install({skill(1, 500)});
    // Values other than 0, so the zeros checked below must have been written by the call.
    int tx = -5, ty = -5;
    const int uid = skills().StartRoleSkill(1, 400, 320, tx, ty, 0, 0, 0, 0);
    ASSERT_NE(uid, -1);
    EXPECT_EQ(tx, 0) << "no dash";
    EXPECT_EQ(ty, 0);
    for (int i = 1; i <= 3; ++i) {
        frame(kDt);
        EXPECT_FALSE(skills().IsSkillEnd(uid)) << "update " << i;
    }
    // Update 3 reached 0.375 s. This one reaches exactly 0.5 s, and reaching the hold time is
    // enough to end the skill.
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid)) << "0.5 s have passed";
}

TEST_F(CSkillMgrTest, AStepRunsFromItsStartTimeUntilItsOwnElapsedTimeReachesItsDuration)
{
    role(320, 320);
    // With a hold time of 0 the step alone keeps the skill running. It starts on update 2, at 0.25
    // s, and is done on update 6, at 0.25 + 0.5 = 0.75 s.
    install({skill(1, 0, {step(0.25f, 0.5f)})});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 400, 320, tx, ty, 0, 0, 0, 0);
    // State after each update (elapsed 0.125, 0.25, ...).
    const std::vector<int32_t> expected{0, 1, 1, 1, 1, 2};
    for (size_t i = 0; i < expected.size(); ++i) {
        frame(kDt);
        EXPECT_EQ(stepState(uid, 0), expected[i]) << "update " << i + 1;
    }
    EXPECT_FALSE(skills().IsSkillEnd(uid)) << "a step done in this frame counts from the next";
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
}

TEST_F(CSkillMgrTest, UniqueIdsComeFromTheCasterIndexAndTheSlots)
{
    CChara* player = role(320, 320);
    chara(2, 40, 100, 100);
    install({skill(1, 10000)});
    int tx = 0, ty = 0;
    // An id is a caster number times 1000 plus the slot times 10: 7000 is slot 0 and 7010 slot 1
    // of the player. The show skill takes slot 2 but uses 99999 as its number, not the index 40 of
    // its caster.
    EXPECT_EQ(skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0), 7000);
    EXPECT_EQ(skills().StartRolePosSkill(1, 0, 0, 0, 0), 7010);
    EXPECT_EQ(skills().StartShowSkill(1, 2, 40, 0, 0, 0, 0, false), 99999020);
    skills().NotifySkill(7010, 0);
    EXPECT_TRUE(skills().IsSkillEnd(7010));
    EXPECT_FALSE(skills().uidSlots.IsExsitUniqueID(1)) << "the slot came back";
    player->SetIndex(-1);
    // Slot 1 is free again, yet this start gets slot 3: a freed slot is not the next one handed
    // out.
    EXPECT_EQ(skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0), 99999030) << "index -1 counts as 99999";

    // Here the caller chooses the id, so the record does not own it and has no slot to give back.
    skills().StartSkill(555, 1, 2, 40, 0, 0, -1, -1, true, 0, 0, true, 0, 0);
    EXPECT_FALSE(skills().IsSkillEnd(555));
    EXPECT_FALSE(skills().GetExecInfo(555)->uidOwned);
    skills().StartSkill(555, 1, 15, kRoleIndex, 0, 0, -1, -1, false, 0, 0, true, 0, 0);
    EXPECT_EQ(skills().GetExecInfo(555)->casterType, 2) << "a running id is refused";
    skills().NotifySkill(555, 0);
    // The last start took slot 3 and this one gets 4, so running 555 in between used none.
    EXPECT_EQ(skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0), 99999040) << "a caller's id takes no slot";
    EXPECT_TRUE(skills().uidSlots.IsExsitUniqueID(4));
}

TEST_F(CSkillMgrTest, StartsWithAMissingSkillOrCasterAreRefused)
{
    install({skill(1, 500)});
    int tx = 0, ty = 0;
    EXPECT_EQ(skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0), -1) << "no player";
    role(320, 320);
    EXPECT_EQ(skills().StartRoleSkill(2, 0, 0, tx, ty, 0, 0, 0, 0), -1);
    EXPECT_EQ(skills().StartRolePosSkill(2, 0, 0, 0, 0), -1);
    EXPECT_EQ(skills().StartShowSkill(1, 3, 99, 0, 0, 0, 0, false), -1);
    // StartSkill is given its id and reports no refusal here; the refusal shows because an id
    // without a record counts as ended.
    skills().StartSkill(900, 1, 3, 99, 0, 0, -1, -1, true, 0, 0, true, 0, 0);
    EXPECT_TRUE(skills().IsSkillEnd(900));
    EXPECT_TRUE(skills().running.empty());
    EXPECT_EQ(skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0), 7000) << "no slot was lost";
}

TEST_F(CSkillMgrTest, ACasterDeletedWhileItsSkillRunsEndsTheSkillAndItsEffects)
{
    chara(3, 12, 320, 320);
    // A hold time of 2 s and a step of 1 s outlast the two frames below, so the deletion is what
    // ends the skill.
    CSkillData s = skill(1, 2000, {step(0, 1.0f)});
    // One effect hangs on the start and one on the step, because the record keeps them in separate
    // lists and both must be cleaned up.
    s.startBinds.binds.push_back(bind(3, {{0, 9001}, {2, 1}}));
    s.steps[0].binds.push_back(bind(3, {{0, 9002}, {2, 1}}));
    install({s});
    skills().StartSkill(50, 1, 3, 12, 400, 320, -1, -1, true, 0, 0, true, 0, 0);
    frame(kDt);
    const int64_t startEffect = skills().GetExecInfo(50)->startEffects[0];
    const int64_t stepEffect = area(50, 0).effects[0];
    ASSERT_TRUE(CSimpleEffMgr::getInstance()->HasEffect(startEffect));
    ASSERT_TRUE(CSimpleEffMgr::getInstance()->HasEffect(stepEffect));
    // The skill is not told of this; it finds its caster gone on the next frame.
    CCharaMgr::getInstance()->DeleteChara(3, 12, false);
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(50));
    EXPECT_TRUE(skills().running.empty());
    EXPECT_FALSE(CSimpleEffMgr::getInstance()->HasEffect(startEffect));
    EXPECT_FALSE(CSimpleEffMgr::getInstance()->HasEffect(stepEffect));
}

TEST_F(CSkillMgrTest, StopUseSkillEndsOnlyTheCastersSkillsStillInTheirHoldTime)
{
    chara(3, 12, 320, 320);
    chara(4, 12, 320, 320);
    chara(3, 13, 320, 320);
    install({skill(1, 500), skill(2, 100000)});
    // Skill 10 belongs to the caster that is stopped, 20 to one with the same index but another
    // type, 30 to one with the same type but another index.
    skills().StartSkill(10, 1, 3, 12, 0, 0, -1, -1, true, 0, 0, true, 0, 0);
    skills().StartSkill(20, 2, 4, 12, 0, 0, -1, -1, true, 0, 0, true, 0, 0);
    skills().StartSkill(30, 2, 3, 13, 0, 0, -1, -1, true, 0, 0, true, 0, 0);
    frames(2, kDt);
    // Two frames make 0.25 s. Setting 0.5 s by hand puts skill 10 past its hold time while it
    // still runs, since no update follows that would end it.
    skills().GetExecInfo(10)->elapsed = 0.5f;
    skills().StopUseSkill(3, 12);
    EXPECT_FALSE(skills().IsSkillEnd(10)) << "past its hold time";
    EXPECT_TRUE(skills().IsSkillEnd(20)) << "the type is not compared";
    EXPECT_FALSE(skills().IsSkillEnd(30)) << "another caster";
}

TEST_F(CSkillMgrTest, StopAllEndsEverySkillAndDestroyDiscardsThemWithoutEndingTheirEffects)
{
    chara(3, 12, 320, 320);
    CSkillData s = skill(1, 10000);
    s.startBinds.binds.push_back(bind(3, {{0, 9001}, {2, 1}}));
    install({s});
    role(100, 100);
    int tx = 0, ty = 0;
    const int a = skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0);
    skills().StartSkill(20, 1, 3, 12, 0, 0, -1, -1, true, 0, 0, true, 0, 0);
    frame(kDt);
    const int64_t effectA = skills().GetExecInfo(a)->startEffects[0];
    skills().StopAll();
    EXPECT_TRUE(skills().running.empty());
    EXPECT_FALSE(CSimpleEffMgr::getInstance()->HasEffect(effectA));

    const int b = skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0);
    frame(kDt);
    const int64_t effectB = skills().GetExecInfo(b)->startEffects[0];
    // Unlike StopAll above, this drops the records without ending what they started, so the effect
    // id has to be read before it.
    skills().Destroy();
    EXPECT_TRUE(skills().running.empty());
    EXPECT_TRUE(CSimpleEffMgr::getInstance()->HasEffect(effectB)) << "left to the effect manager";
    EXPECT_FALSE(skills().uidSlots.IsExsitUniqueID(1)) << "the slots are free again";
}

TEST_F(CSkillMgrTest, PauseFreezesTheSkillsTheCharactersAndTheEffects)
{
    role(320, 320);
    install({skill(1, 500)});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0);
    skills().Pause();
    EXPECT_TRUE(CCharaMgr::getInstance()->IsPause());
    EXPECT_TRUE(CSimpleEffMgr::getInstance()->IsPaused());
    // Ten frames are 1.25 s, far beyond the hold time of 0.5 s, so a leaking pause would end the
    // skill here.
    frames(10, kDt);
    EXPECT_EQ(skills().GetExecInfo(uid)->elapsed, 0.0f);
    skills().Resume();
    EXPECT_FALSE(CCharaMgr::getInstance()->IsPause());
    EXPECT_FALSE(CSimpleEffMgr::getInstance()->IsPaused());
    // Four frames fill the whole hold time, which shows that the paused frames were not counted.
    frames(4, kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
}

TEST_F(CSkillMgrTest, ReloadingTheTableEndsTheSkillsThatReadIt)
{
    role(320, 320);
    install({skill(1, 500)});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 0, 0, tx, ty, 0, 0, 0, 0);
    // The running skill ends at once, before any frame, even though the name given is of a file
    // that is not there.
    skills().LoadSkillDataByName("missing_skill_file.bin");
    EXPECT_TRUE(skills().IsSkillEnd(uid));
    frame(kDt);
    EXPECT_TRUE(skills().running.empty());
}

TEST_F(CSkillMgrTest, ThePlayersSkillActionPlaysTheSkillActionOnce)
{
    CChara* player = role(320, 320);
    install({skill(1)});
    // The table holds skill 1 only, so this must leave the player's action alone; 6 is the action
    // that a known skill plays.
    skills().StartRoleSKillAction(2);
    EXPECT_NE(player->GetAction(), 6) << "no such skill";
    skills().StartRoleSKillAction(1);
    EXPECT_EQ(player->GetAction(), 6);
}

} // namespace
