/*
 * Follows the steps of a running skill frame by frame: where an area starts, how it moves and
 * grows, how one step starts another, and how the caster turns, dashes and carries effects. A test
 * installs a skill, starts it and then advances time with frame or frames, because areas and
 * caster movement are worked out there and not in the start call. It then compares the running
 * state held by the manager with positions worked out by hand. Hits are written directly into that
 * state where a test needs them, so no real hit check is involved.
 */
#include "SkillFixture.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An eighth of a second is exact in binary, so frame times add up to step limits such as 0.25 or
// 0.5 without rounding.
constexpr float kDt = 0.125f;
constexpr float kPi = 3.14159265f;

class CSkillMgrStepTest : public SkillFixture {
protected:
    // The player at (320, 320) casts skill 1 toward (420, 320): execution angle 0.
    int castRight(const ATTACK_RADIO_INFO& s, int holdTimeAct = 0)
    {
        role(320, 320);
        // Replaces the table with this single skill; its one step is therefore index 0 in the
        // returned execution.
        install({skill(1, holdTimeAct, {s})});
        int tx = 0, ty = 0;
        return skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 0, 0);
    }
};

// A row with its step settings, the number of frames to run and the centre expected after them.
struct MoveCase {
    const char* name;
    int originType, moveMode, moveSpeed, moveAngle, offsetDist, height;
    int frames;
    float x, y;
};

// One area of duration 2 started by the player at (320, 320) toward (420, 320); its centre after
// a number of frames of 0.125 s (the first frame starts and runs it).
TEST_F(CSkillMgrStepTest, EveryMoveModeGivesItsCentreFrameByFrame)
{
    // Straight movement is speed times time: 100 * 0.25 = 25, giving x 345. Y grows downwards, so
    // a turn of 90 leads to larger y and the height of 30 is subtracted. In mode 4 moveSpeed is
    // the radius and moveAngle the degrees per second. Homing covers 10 pixels a frame: from 520
    // it reaches 490 in 3 frames, and from 340 it stops at 330, because 10 pixels are within the
    // limit of 11.
    const std::vector<MoveCase> cases{
        {"straight along the execution angle", 0, 0, 100, 0, 0, 0, 2, 345, 320},
        {"straight, turned by moveAngle", 0, 0, 100, 90, 0, 0, 2, 320, 345},
        {"offset from the caster, raised by the height", 0, 0, 0, 0, 50, 30, 3, 370, 290},
        {"at the target point", 2, 0, 0, 0, 0, 0, 1, 420, 320},
        {"straight from the target point", 2, 0, 80, 180, 0, 0, 4, 380, 320},
        {"orbit of the start centre: a quarter of a turn in 1 s", 0, 4, 100, 90, 0, 0, 8, 320, 420},
        {"homing on the caster from 200 pixels", 1, 5, 80, 0, 200, 0, 3, 490, 320},
        {"homing rests within 11 pixels", 1, 5, 80, 0, 20, 0, 5, 330, 320},
        {"no movement from move mode 5 on", 0, 6, 100, 0, 40, 0, 4, 360, 320},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ATTACK_RADIO_INFO s = step(0, 2.0f);
        s.originType = c.originType;
        s.moveMode = c.moveMode;
        s.moveSpeed = c.moveSpeed;
        s.moveAngle = c.moveAngle;
        s.offsetDist = c.offsetDist;
        s.height = c.height;
        const int uid = castRight(s);
        frames(c.frames, kDt);
        // Compared with a tolerance because turned and circling areas go through sine and cosine.
        EXPECT_NEAR(area(uid, 0).x, c.x, 0.01f);
        EXPECT_NEAR(area(uid, 0).y, c.y, 0.01f);
        // The area lives for 2 s, longer than any row runs, so it is ended here before the next
        // row starts its own.
        skills().StopAll();
    }
}

TEST_F(CSkillMgrStepTest, AReturningAreaReachesTheCasterWhenItEnds)
{
    ATTACK_RADIO_INFO s = step(0, 1.0f);
    s.moveMode = 1;
    s.offsetDist = 300;
    // The long hold time keeps the execution alive after its only step is over, so the final state
    // can still be read.
    const int uid = castRight(s, 5000);
    frame(kDt);
    EXPECT_FLOAT_EQ(area(uid, 0).startX, 620);
    // The speed follows from the way back and the duration: 300 pixels in 1 s, or 37.5 a frame.
    // The step's own moveSpeed plays no part.
    EXPECT_FLOAT_EQ(area(uid, 0).x, 620 - 300 * kDt);
    frames(7, kDt);
    EXPECT_FLOAT_EQ(area(uid, 0).x, 320) << "its last frame";
    EXPECT_EQ(stepState(uid, 0), CSkillExecInfo::STEP_RUNNING);
    frame(kDt);
    EXPECT_EQ(stepState(uid, 0), CSkillExecInfo::STEP_DONE);
}

TEST_F(CSkillMgrStepTest, AnAreaOnTheCasterFollowsItAndOrbitsIt)
{
    ATTACK_RADIO_INFO follow = step(0, 2.0f);
    follow.originType = 1;
    follow.offsetDist = 40;
    // The copy also takes over offsetDist 40, but the circle's distance from the caster is
    // moveSpeed 60 alone, as the expected point (100, 260) shows.
    ATTACK_RADIO_INFO circle = follow;
    circle.moveMode = 4;
    circle.moveSpeed = 60;
    circle.moveAngle = 180;
    CChara* player = role(320, 320);
    install({skill(1, 0, {follow, circle})});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 0, 0);
    frame(kDt);
    // Moved after the areas have started, so an area that kept its starting centre would stay near
    // (320, 320) and fail.
    player->SetPos(100, 200, true);
    frames(3, kDt);
    EXPECT_FLOAT_EQ(area(uid, 0).x, 140);
    EXPECT_FLOAT_EQ(area(uid, 0).y, 200);
    // Half a turn per second around the caster: 4 frames = a quarter.
    EXPECT_NEAR(area(uid, 1).x, 100, 0.01f);
    EXPECT_NEAR(area(uid, 1).y, 260, 0.01f);
}

TEST_F(CSkillMgrStepTest, AnAreaOnTheTargetFollowsItAndKeepsItsLastPointWhenItIsGone)
{
    role(320, 320);
    CChara* target = chara(3, 5, 500, 400);
    ATTACK_RADIO_INFO s = step(0, 2.0f);
    s.originType = 4;
    install({skill(1, 0, {s})});
    int tx = 0, ty = 0;
    // The aim point (420, 320) differs from the target's place on purpose: the area must start on
    // character (3, 5), named by the last two arguments.
    const int uid = skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 3, 5);
    frame(kDt);
    EXPECT_FLOAT_EQ(area(uid, 0).startX, 500);
    EXPECT_FLOAT_EQ(area(uid, 0).startY, 400);
    target->SetPos(600, 300, true);
    frame(kDt);
    EXPECT_FLOAT_EQ(area(uid, 0).x, 600);
    EXPECT_FLOAT_EQ(area(uid, 0).y, 300);
    // After this the target can no longer be looked up, so the area has to rely on the point
    // stored in the frame before.
    CCharaMgr::getInstance()->DeleteChara(3, 5, false);
    frames(2, kDt);
    EXPECT_FLOAT_EQ(area(uid, 0).x, 600);
    EXPECT_FLOAT_EQ(area(uid, 0).y, 300);
    EXPECT_FALSE(skills().IsSkillEnd(uid));
}

TEST_F(CSkillMgrStepTest, TheRadiusGrowsOverTheStepsLife)
{
    ATTACK_RADIO_INFO s = step(0, 0.5f);
    s.radius = 40;
    s.radiusGrowth = 100;
    const int uid = castRight(s);
    frames(2, kDt);
    // Growth of 100 spread over 0.5 s is 200 per second, so two frames take the radius from 40 to
    // 90.
    EXPECT_FLOAT_EQ(area(uid, 0).radiusRate, 200);
    EXPECT_FLOAT_EQ(area(uid, 0).radius, 40 + 2 * 200 * kDt);
}

TEST_F(CSkillMgrStepTest, AChainingStepStartsItsTargetWhenItEndsAtItsCentreBeforeItsStartTime)
{
    ATTACK_RADIO_INFO chain = step(0, 0.25f);
    chain.moveMode = 3;
    chain.modeParam = 2;
    chain.moveSpeed = 100;
    // Fills index 1, so that modeParam 2 is shown to name a step by its index and not simply the
    // next one.
    ATTACK_RADIO_INFO other = step(0, 3.0f);
    ATTACK_RADIO_INFO chained = step(5.0f, 0.5f);
    chained.originType = 3;
    role(320, 320);
    install({skill(1, 0, {chain, other, chained})});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 0, 0);
    // The chaining step lives exactly these two frames and moves 25 pixels to x 345. It ends in
    // the third frame, and the chained step takes over that centre.
    frames(2, kDt);
    EXPECT_EQ(stepState(uid, 2), CSkillExecInfo::STEP_WAITING);
    frame(kDt);
    EXPECT_EQ(stepState(uid, 0), CSkillExecInfo::STEP_DONE);
    EXPECT_EQ(stepState(uid, 2), CSkillExecInfo::STEP_RUNNING) << "in the same frame";
    EXPECT_EQ(area(uid, 2).parentStep, 0);
    EXPECT_FLOAT_EQ(area(uid, 2).startX, 345);
}

TEST_F(CSkillMgrStepTest, AConfirmedHitHandsAChainingStepOverAtOnce)
{
    ATTACK_RADIO_INFO chain = step(0, 2.0f);
    chain.moveMode = 3;
    chain.modeParam = 1;
    chain.moveSpeed = 100;
    ATTACK_RADIO_INFO chained = step(5.0f, 0.5f);
    chained.originType = 3;
    role(320, 320);
    install({skill(1, 0, {chain, chained})});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 0, 0);
    frames(2, kDt);
    // Stands in for a confirmed hit. Character (3, 9) is never placed; an entry in the set is
    // enough to trigger the handover.
    skills().GetExecInfo(uid)->stepRuns[0].hitSet.insert({3, 9});
    frame(kDt);
    EXPECT_EQ(stepState(uid, 0), CSkillExecInfo::STEP_DONE);
    EXPECT_EQ(stepState(uid, 1), CSkillExecInfo::STEP_RUNNING);
    // The handover comes before this frame's movement, otherwise the start would be 345 + 12.5.
    // The chaining step has a life of 2 s, so its end cannot be the cause.
    EXPECT_FLOAT_EQ(area(uid, 1).startX, 345) << "where the chaining area was hit";
}

TEST_F(CSkillMgrStepTest, ASlowingStepSlowsOncePerWaveWithAConfirmedHit)
{
    ATTACK_RADIO_INFO s = step(0, 2.0f);
    s.moveMode = 2;
    s.modeParam = 50;
    s.moveSpeed = 200;
    const int uid = castRight(s);
    frame(kDt);
    // A reference into the running execution, valid only while the skill runs; four frames of a 2
    // s step stay well inside that. The name hides the fixture's area helper for the rest of the
    // test.
    ATTACK_RADIO_EXEC_INFO& area = skills().GetExecInfo(uid)->stepRuns[0];
    area.waveSerial = 1;
    area.hitSet.insert({3, 9});
    frames(2, kDt);
    EXPECT_FLOAT_EQ(area.velocityX, 100) << "once for the wave";
    // Only the wave number changes and the hit set keeps its entry. That is enough for another cut
    // by half, from 100 to 50.
    area.waveSerial = 2;
    frame(kDt);
    EXPECT_FLOAT_EQ(area.velocityX, 50);
}

TEST_F(CSkillMgrStepTest, BadStepReferencesAreSkippedWithoutLooping)
{
    ATTACK_RADIO_INFO self = step(0, 0.25f);
    self.moveMode = 3;
    self.modeParam = 0;
    // This step and the one before it each name themselves as the step to start. If that restarted
    // them, the skill would never end.
    ATTACK_RADIO_INFO selfChain = step(0, 0.25f);
    selfChain.moveMode = 3;
    selfChain.modeParam = 1;
    ATTACK_RADIO_INFO lost = step(0, 0.25f);
    lost.originType = 3;
    lost.followStep = 9;
    ATTACK_RADIO_INFO past = step(0, 0.25f);
    past.moveMode = 3;
    // Points past the four steps of the skill and must be ignored when this step ends.
    past.modeParam = 17;
    role(320, 320);
    install({skill(1, 0, {self, selfChain, lost, past})});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 0, 0);
    frame(kDt);
    EXPECT_FLOAT_EQ(area(uid, 2).startX, 320) << "a missing step to follow: the caster";
    // Four frames make 0.5 s in total, twice the life of the steps, so the skill must be over
    // unless one of them was started again.
    frames(3, kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
}

TEST_F(CSkillMgrStepTest, TheCasterTurnsToTheTargetPointAtTheStart)
{
    CChara* player = role(320, 320);
    install({skill(1, 1000)});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 320, 100, tx, ty, 0, 0, 0, 0);
    // The point lies straight above the caster and y grows downwards, so the angle is -90 degrees.
    // It is known as soon as the start returns, while the turn itself is checked after the first
    // frame.
    EXPECT_NEAR(skills().GetExecInfo(uid)->execAngle, -kPi / 2, 1e-5f);
    frame(kDt);
    EXPECT_EQ(player->GetDir(), 8);
    EXPECT_EQ(skills().GetExecInfo(uid)->casterDir, 8);
    EXPECT_FLOAT_EQ(skills().GetExecInfo(uid)->casterFaceAngle, player->GetFaceAngle());
}

// A row with the skill's dash settings and the point the player should reach. firstOffset becomes
// the offsetDist of the first step.
struct DashCase {
    const char* name;
    int moveDist, lockType, firstOffset, holdTimeAct;
    int dashX, dashY;
};

TEST_F(CSkillMgrStepTest, ThePlayersDashPointGivesTheMoveTileAndTheCasterGoesThere)
{
    // With lock type 0 the dash is moveDist long: 320 + 96 = 416, tile 13. With lock type 1 it
    // ends the offset short of the target point: 512 - 64 = 448, tile 14, although that is farther
    // than 96.
    const std::vector<DashCase> cases{
        // The map walks the line in steps of a tile.
        {"moveDist toward the point", 96, 0, 0, 0, 416, 320},
        {"lock type 1: the first step's offset short of the point", 96, 1, 64, 0, 448, 320},
        {"slides in the hold time", 96, 0, 0, 500, 416, 320},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.name);
        CChara* player = role(320, 320);
        CSkillData s = skill(1, c.holdTimeAct, {step(0, 0.1f)});
        s.moveDist = c.moveDist;
        s.lockType = c.lockType;
        s.steps[0].offsetDist = c.firstOffset;
        install({s});
        int tx = 0, ty = 0;
        const int uid = skills().StartRoleSkill(1, 512, 320, tx, ty, 0, 0, 0, 0);
        // Used only before the first frame, because a skill without hold time may be finished and
        // removed soon after.
        const CSkillExecInfo* info = skills().GetExecInfo(uid);
        EXPECT_EQ(info->dashX, c.dashX);
        EXPECT_EQ(info->dashY, c.dashY);
        EXPECT_EQ(tx, c.dashX / 32);
        EXPECT_EQ(ty, c.dashY / 32);
        EXPECT_EQ(skills().GetMoveTileX(), tx);
        EXPECT_EQ(skills().GetMoveTileY(), ty);
        frame(kDt);
        if (c.holdTimeAct == 0) {
            EXPECT_EQ(player->GetWorldPosX(), c.dashX) << "placed at once";
        } else {
            EXPECT_LT(player->GetWorldPosX(), c.dashX) << "on its way";
            // Six frames make 0.75 s, more than the hold time of 500 ms, so the slide must have
            // arrived.
            frames(5, kDt);
            EXPECT_EQ(player->GetWorldPosX(), c.dashX);
        }
        EXPECT_EQ(player->GetWorldPosY(), c.dashY);
        skills().StopAll();
    }
}

TEST_F(CSkillMgrStepTest, DisplacementBindsMoveTheCasterAlongTheDashInShares)
{
    CChara* player = role(320, 320);
    CSkillData s = skill(1, 2000, {step(0.25f, 0.1f)});
    s.moveDist = 192;
    // A bind of type 4 moves the caster by a share of the whole dash. Here 50 percent of 192
    // pixels is 96, giving 416 in the first frame.
    s.startBinds.binds.push_back(bind(4, {{0, 50}, {1, 0}}));
    s.steps[0].binds.push_back(bind(4, {{0, 30}, {1, 0}}));
    install({s});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 620, 320, tx, ty, 0, 0, 0, 0);
    EXPECT_EQ(skills().GetExecInfo(uid)->dashX, 512);
    frame(kDt);
    EXPECT_EQ(player->GetWorldPosX(), 416) << "half of the way";
    EXPECT_EQ(skills().GetExecInfo(uid)->dashBindsLeft, 1);
    frame(kDt);
    // This bind asks for 30 percent, which would stop near 474. As the last one it covers the rest
    // instead, so shares that do not add up to 100 still end on the dash point.
    EXPECT_EQ(player->GetWorldPosX(), 512) << "the last one goes to the dash point";
}

TEST_F(CSkillMgrStepTest, StartSkillTakesTheGivenDashPointOrComputesIt)
{
    chara(3, 1, 320, 320);
    CSkillData s = skill(1, 0);
    s.moveDist = 96;
    install({s});
    // The given point is kept as it is, even though it lies away from the target. In the next call
    // -1, -1 asks for the computed point, 320 + 96 = 416.
    skills().StartSkill(10, 1, 3, 1, 520, 320, 50, 60, true, 0, 0, true, 0, 0);
    skills().StartSkill(20, 1, 3, 1, 520, 320, -1, -1, true, 0, 0, true, 0, 0);
    EXPECT_EQ(skills().GetExecInfo(10)->dashX, 50);
    EXPECT_EQ(skills().GetExecInfo(10)->dashY, 60);
    EXPECT_EQ(skills().GetExecInfo(20)->dashX, 416);
    EXPECT_EQ(skills().GetExecInfo(20)->dashY, 320);
}

TEST_F(CSkillMgrStepTest, APositionSkillNeverTurnsDashesOrAnimatesItsCaster)
{
    CChara* player = role(320, 320);
    player->SetDir(2);
    // Direction and action are noted before the start, since the skill carries an animation bind,
    // a full displacement bind and a moveDist that would all show on a normal cast.
    const int action = player->GetAction();
    CSkillData s = skill(1, 500, {step(0, 0.5f)});
    s.moveDist = 100;
    s.startBinds.binds.push_back(bind(1, {{0, 601}, {2, 1}}));
    s.startBinds.binds.push_back(bind(4, {{0, 100}, {1, 0}}));
    install({s});
    const int uid = skills().StartRolePosSkill(1, 600, 100, 0, 0);
    frames(2, kDt);
    EXPECT_EQ(player->GetDir(), 2);
    EXPECT_EQ(player->GetAction(), action);
    EXPECT_EQ(player->GetWorldPosX(), 320);
    EXPECT_EQ(player->GetWorldPosY(), 320);
    EXPECT_FLOAT_EQ(area(uid, 0).startX, 600) << "the area stands at the given point";
    EXPECT_FLOAT_EQ(area(uid, 0).startY, 100);
    EXPECT_EQ(skills().GetExecInfo(uid)->mode, CSkillExecInfo::MODE_POS);
}

TEST_F(CSkillMgrStepTest, StepEffectsOnTheAreaFollowItsCentre)
{
    ATTACK_RADIO_INFO s = step(0, 2.0f);
    s.moveSpeed = 80;
    // This bind sets key 8, which ties the effect to the area, and key 6, whose 10 is added to x.
    // The next bind has neither, so its effect stays on the map.
    s.binds.push_back(bind(3, {{0, 9001}, {2, 1}, {8, 1}, {6, 10}}));
    s.binds.push_back(bind(3, {{0, 9002}, {2, 1}}));
    // The art must be there before the first frame creates the effects.
    installArt({9001, 9002});
    const int uid = castRight(s);
    frames(4, kDt);
    int x = 0, y = 0;
    CSimpleEffMgr::getInstance()->GetEffectPos(area(uid, 0).effects[0], x, y);
    // The area moves 80 pixels per second for 0.5 s, which makes 40, and the effect keeps its 10
    // pixels on top: x 370.
    EXPECT_EQ(x, 320 + 40 + 10);
    EXPECT_EQ(y, 320);
    CSimpleEffMgr::getInstance()->GetEffectPos(area(uid, 0).effects[1], x, y);
    EXPECT_EQ(x, 320) << "a map effect stays where it started";
}

} // namespace
