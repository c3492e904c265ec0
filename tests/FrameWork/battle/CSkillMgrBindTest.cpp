/*
 * Checks what the binds of a running skill do to effects, sounds, camera, character action, time
 * scale and script, and what is undone when a step or the skill ends. A test places a caster,
 * installs art and skill data, casts, and then advances time with frame or frames, since binds
 * take effect in a frame and not in the cast itself. Results are read through the execution info
 * of the skill's uid, whose effect and sound slots have the same index as the bind that filled
 * them. The managers are shared singletons, so effects, playing sounds and camera state are looked
 * up there.
 */
#include "SkillFixture.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CDrawNodeMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/actions/Speed.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An eighth of a second is exact in binary floating point, so two frames make exactly 0.25 s.
// Tests that use 250 ms or a step at 0.25 s depend on this.
constexpr float kDt = 0.125f;

// A looping simple effect with more parameters (type 3 block positions).
BIND_INFO loopingEffect(int id, std::vector<std::pair<int, int32_t>> more = {})
{
    // Put in front so that a later entry for the same index wins: the {2, 2} given for effect 9003
    // replaces the 1 set here.
    more.insert(more.begin(), {{0, id}, {2, 1}});
    BIND_INFO b = BIND_INFO::CreateByType(3);
    for (const auto& [index, value] : more)
        b.SetParam(index, value);
    return b;
}

class CSkillMgrBindTest : public SkillFixture {
protected:
    // The player at (320, 320) casts skill 1 toward (420, 320).
    int cast()
    {
        // tx and ty are just required by the call. The tests follow the skill through the uid that
        // is returned.
        int tx = 0, ty = 0;
        return skills().StartRoleSkill(1, 420, 320, tx, ty, 0, 0, 0, 0);
    }
    CSimpleEffect* effect(int64_t id) { return CSimpleEffMgr::getInstance()->GetEffect(id); }
};

TEST_F(CSkillMgrBindTest, TheEndStopsEveryEffectSoundAndCircleTheSkillStarted)
{
    role(320, 320);
    installArt({9001, 9002, 9003}, {31, 32});
    // One battle sound starts per frame: the step starts in the second.
    CSkillData s = skill(1, 0, {step(0.2f, 0.5f)});
    s.startBinds.binds = {loopingEffect(9001), bind(9, {{0, 31}, {1, 1}})};
    s.steps[0].radius = 40;
    s.steps[0].binds = {loopingEffect(9002), bind(9, {{0, 32}, {1, 1}}), loopingEffect(9003, {{2, 2}})};
    install({s});
    skills().ShowRadioState(true);
    const int uid = cast();
    frames(2, kDt);
    // A copy, not a reference, because the ids are still needed after the skill has ended.
    const CSkillExecInfo info = *skills().GetExecInfo(uid);
    // In the step's list the effects are binds 0 and 2 and the sound is bind 1, hence effects[2]
    // here and sounds[1] below.
    const int64_t started[] = {info.startEffects[0], info.stepRuns[0].effects[0], info.stepRuns[0].effects[2]};
    for (int64_t id : started)
        EXPECT_TRUE(CSimpleEffMgr::getInstance()->HasEffect(id));
    EXPECT_GT(info.startSounds[1], 0);
    EXPECT_GT(info.stepRuns[0].sounds[1], 0);
    // One looping sound from the start binds and one from the step. The single draw node is the
    // circle of the step, shown because of ShowRadioState.
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 2);
    EXPECT_EQ(CDrawNodeMgr::Instance()->GetDrawNodeNum(), 1);
    // Notifying with 0 ends the skill at once, without another frame; with 1, as in the next test,
    // the on-hit binds run instead.
    skills().NotifySkill(uid, 0);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
    for (int64_t id : started)
        EXPECT_FALSE(CSimpleEffMgr::getInstance()->HasEffect(id));
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(CDrawNodeMgr::Instance()->GetDrawNodeNum(), 0);
}

TEST_F(CSkillMgrBindTest, LoopingSoundsOfTheOnHitListAreStoppedWhenTheSkillEnds)
{
    role(320, 320);
    installArt({}, {33});
    CSkillData s = skill(1, 5000);
    s.triDamage.binds = {bind(9, {{0, 33}, {1, 1}})};
    install({s});
    const int uid = cast();
    frame(kDt);
    skills().NotifySkill(uid, 1);
    // The sound requested by the hit is playing only after another frame.
    frame(kDt);
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 1);
    skills().StopAll();
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(CSkillMgrBindTest, ALoopingSoundOfASkillThatEndsInItsFirstFrameNeverStarts)
{
    role(320, 320);
    installArt({}, {31});
    CSkillData s = skill(1);
    s.startBinds.binds = {bind(9, {{0, 31}, {1, 1}})};
    install({s});
    const int uid = cast();
    // With no hold time and no steps the skill is over in this frame, while its sound may still be
    // waiting to start. The second frame would let such a leftover sound begin, so the count is
    // taken after it.
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
    frame(kDt);
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(CSkillMgrBindTest, AStepsEffectsAndSoundsEndWithTheStep)
{
    role(320, 320);
    installArt({9002}, {32});
    CSkillData s = skill(1, 5000, {step(0, 0.25f)});
    s.steps[0].binds = {loopingEffect(9002), bind(9, {{0, 32}, {1, 1}})};
    install({s});
    const int uid = cast();
    frames(2, kDt);
    // Taken while the step is running, since the id is needed after the step has finished.
    const int64_t id = area(uid, 0).effects[0];
    EXPECT_TRUE(CSimpleEffMgr::getInstance()->HasEffect(id));
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 1);
    // The third frame brings the time to 0.375 s, past the step's 0.25 s. The 5000 ms hold keeps
    // the skill itself alive, so the clean-up can be put down to the step alone.
    frame(kDt);
    EXPECT_EQ(stepState(uid, 0), CSkillExecInfo::STEP_DONE);
    EXPECT_FALSE(CSimpleEffMgr::getInstance()->HasEffect(id));
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_FALSE(skills().IsSkillEnd(uid));
}

TEST_F(CSkillMgrBindTest, EffectPlacementFollowsThePositionType)
{
    CChara* player = role(320, 320);
    installArt({9001});
    CSkillData s = skill(1, 5000);
    // Parameter 8 is the position type, 6 and 7 are the offsets. The cast points straight right,
    // angle 0, so on the map the offset 30 gives 320 + 30 = 350.
    s.startBinds.binds = {loopingEffect(9001, {{6, 30}}), loopingEffect(9001, {{8, 1}, {6, 30}}),
                          loopingEffect(9001, {{8, 2}, {6, 10}, {7, -20}})};
    install({s});
    const int uid = cast();
    frame(kDt);
    const CSkillExecInfo& info = *skills().GetExecInfo(uid);
    int x = 0, y = 0;
    CSimpleEffMgr::getInstance()->GetEffectPos(info.startEffects[0], x, y);
    EXPECT_EQ(x, 350) << "a map effect along the execution angle";
    EXPECT_EQ(y, 320);
    EXPECT_NE(effect(info.startEffects[0])->getParent(), player);
    CSimpleEffect* attached = effect(info.startEffects[1]);
    EXPECT_EQ(attached->getParent(), player);
    // An attached effect moves with its parent, so its own position is just the offset, not a map
    // position.
    attached->GetPos(x, y);
    EXPECT_EQ(x, 30) << "relative to the caster";
    EXPECT_EQ(y, 0);
    const engine::Size screen = engine::Director::getInstance()->getVisibleSize();
    CSimpleEffMgr::getInstance()->GetEffectPos(info.startEffects[2], x, y);
    EXPECT_EQ(x, static_cast<int>(screen.width / 2 + 10)) << "from the screen centre";
    EXPECT_EQ(y, static_cast<int>(screen.height / 2 - 20));
}

TEST_F(CSkillMgrBindTest, EffectLookComesFromTheBind)
{
    role(320, 320);
    installArt({9001});
    CSkillData s = skill(1, 5000);
    s.startBinds.binds = {loopingEffect(9001, {{3, 50}, {4, 30}, {9, 1}, {10, 1}, {11, 0x10FF8040}})};
    install({s});
    int tx = 0, ty = 0;
    // Casts straight up, which makes the execution angle 90 degrees; with the 30 of parameter 4
    // the rotation is 120.
    const int uid = skills().StartRoleSkill(1, 320, 420, tx, ty, 0, 0, 0, 0);
    frame(kDt);
    CSimpleEffect* e = effect(skills().GetExecInfo(uid)->startEffects[0]);
    ASSERT_NE(e, nullptr);
    // Parameter 3 is a percentage: 50 gives 0.5.
    EXPECT_FLOAT_EQ(e->GetScale(), 0.5f);
    EXPECT_NEAR(e->getRotation(), 30 + 90, 0.01f) << "plus the execution angle";
    // Parameter 11 is 0x10FF8040: FF, 80 and 40 are 255, 128 and 64, and the top byte 0x10 is not
    // part of the colour.
    EXPECT_EQ(e->GetInnerSprite()->getColor(), (engine::Color3B{255, 128, 64}));
}

TEST_F(CSkillMgrBindTest, ARotateMode2EffectStretchesAlongTheDash)
{
    role(320, 320);
    installArt({9001});
    CSkillData s = skill(1, 5000);
    s.moveDist = 192;
    // Lock type 1 without steps: the dash ends at the point itself, 96 pixels away.
    s.lockType = 1;
    s.startBinds.binds = {loopingEffect(9001, {{9, 2}})};
    install({s});
    int tx = 0, ty = 0;
    const int uid = skills().StartRoleSkill(1, 224, 320, tx, ty, 0, 0, 0, 0);
    frame(kDt);
    const CSkillExecInfo& info = *skills().GetExecInfo(uid);
    ASSERT_EQ(info.dashX, 224) << "the dash stops at the point";
    CSimpleEffect* e = effect(info.startEffects[0]);
    // The scale is the distance actually dashed over moveDist: 320 - 224 = 96, and 96 / 192 = 0.5.
    // The dash goes left, at 180 degrees, so the effect is also flipped vertically.
    EXPECT_FLOAT_EQ(e->GetScale(), 96.0f / 192.0f);
    EXPECT_FLOAT_EQ(e->GetScaleY(), -1) << "the execution angle is beyond 90 degrees";
}

TEST_F(CSkillMgrBindTest, EffectsAreSkippedWhenDisabledOrMissing)
{
    chara(3, 1, 320, 320);
    installArt({9001});
    CSkillData s = skill(1, 5000);
    BIND_INFO missingAdvanced = BIND_INFO::CreateByType(12);
    missingAdvanced.SetParam(0, 4242);
    s.startBinds.binds = {loopingEffect(9001), missingAdvanced};
    install({s});
    engine::LogCapture log;
    // The two casts differ only in their uid and in the flag that turns effects on, false for 10
    // and true for 20.
    skills().StartSkill(10, 1, 3, 1, 400, 320, -1, -1, true, 0, 0, false, 0, 0);
    skills().StartSkill(20, 1, 3, 1, 400, 320, -1, -1, true, 0, 0, true, 0, 0);
    frame(kDt);
    EXPECT_EQ(skills().GetExecInfo(10)->startEffects[0], -1);
    EXPECT_NE(skills().GetExecInfo(20)->startEffects[0], -1);
    // The slot stays at -1 because effect 4242 was not installed. The failure is logged and the
    // skill carries on.
    EXPECT_EQ(skills().GetExecInfo(20)->startEffects[1], -1);
    EXPECT_TRUE(log.contains("effect 4242 could not be started"));
    EXPECT_EQ(CAdvEffMgr::getInstance()->GetRunningCount(), 0u);
}

TEST_F(CSkillMgrBindTest, AHeldActionIsStoppedWhenTheSkillEnds)
{
    CChara* player = role(320, 320);
    CSkillData s = skill(1, 250);
    s.startBinds.binds = {bind(1, {{0, 601}, {2, 1}, {1, 12}})};
    install({s});
    const int uid = cast();
    frame(kDt);
    EXPECT_EQ(player->GetAction(), 601);
    EXPECT_EQ(player->GetFPS(), 12);
    EXPECT_TRUE(skills().GetExecInfo(uid)->actionHeld);
    // The second frame completes the 250 ms. The action was marked as held, so ending the skill
    // has to take the character out of it.
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
    EXPECT_NE(player->GetAction(), 601);
}

TEST_F(CSkillMgrBindTest, CameraZoomIsResetAndShakeSkippedInPlainShowSkills)
{
    role(320, 320);
    CSkillData s = skill(1, 250);
    s.startBinds.binds = {bind(7, {{1, 150}, {2, 0}}), bind(2, {{0, 10}, {1, 1000}, {2, 4}})};
    install({s});
    const int uid = cast();
    frame(kDt);
    // Parameter 1 is a percentage, 150 for 1.5, and the zoom is reached within the same frame.
    EXPECT_FLOAT_EQ(CCamera::instance()->getScale(), 1.5f);
    EXPECT_TRUE(skills().GetExecInfo(uid)->cameraZoomed);
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(uid));
    EXPECT_FLOAT_EQ(CCamera::instance()->getScale(), 1.0f);

    struct Case {
        bool variant;
        bool shakes;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.variant ? "show skill variant" : "show skill");
        // The cast above ran the same shake bind and the first case may leave one behind too, so
        // the camera is stilled before each case.
        CCamera::instance()->SetShake(0, 0, 0);
        skills().StartShowSkill(1, 15, kRoleIndex, 420, 320, 0, 0, c.variant);
        frame(kDt);
        CCamera::instance()->update(kDt);
        CCamera::instance()->update(kDt);
        EXPECT_EQ(CCamera::instance()->getShakeX() != 0, c.shakes);
        skills().StopAll();
    }
}

TEST_F(CSkillMgrBindTest, TimeScaleReachesTheCasterAndTheSkillsEffects)
{
    CChara* player = role(320, 320);
    installArt({9001, 9002});
    // The effects have their animation once they have been updated: the scaling comes later.
    CSkillData s = skill(1, 5000, {step(0, 2.0f), step(0.25f, 1.0f), step(3.0f, 1.0f)});
    s.startBinds.binds = {loopingEffect(9002)};
    s.steps[0].binds = {loopingEffect(9001)};
    s.steps[1].binds = {bind(10, {{0, 50}, {1, 400}})};
    s.steps[2].binds = {loopingEffect(9002)};
    install({s});
    const int uid = cast();
    frames(2, kDt);
    const CSkillExecInfo& info = *skills().GetExecInfo(uid);
    // Time and scale are converted: 400 ms becomes 0.4 s, and 50 percent becomes a speed of 0.5.
    EXPECT_FLOAT_EQ(player->fpsTimesLeft, 0.4f);
    EXPECT_FLOAT_EQ(effect(info.startEffects[0])->GetSpeedAction()->getSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(effect(area(uid, 0).effects[0])->GetSpeedAction()->getSpeed(), 0.5f);
}

TEST_F(CSkillMgrBindTest, FadesReachTheEffectsOfTheNamedList)
{
    role(320, 320);
    installArt({9001, 9002});
    CSkillData s = skill(1, 5000, {step(0, 2.0f)});
    s.startBinds.binds = {loopingEffect(9001)};
    // Parameter 1 is the alpha out of 255: 51 gives 0.2 and 102 gives 0.4. The two different
    // values show which fade reached which effect.
    s.steps[0].binds = {loopingEffect(9002), bind(8, {{1, 51}, {3, 0}}), bind(8, {{1, 102}, {3, -1}})};
    install({s});
    const int uid = cast();
    frame(kDt);
    const CSkillExecInfo& info = *skills().GetExecInfo(uid);
    EXPECT_NEAR(effect(info.startEffects[0])->GetAlpha(), 0.2f, 0.01f) << "step number 0: the start effects";
    EXPECT_NEAR(effect(area(uid, 0).effects[0])->GetAlpha(), 0.4f, 0.01f) << "negative: its own list";
}

TEST_F(CSkillMgrBindTest, TheScriptShowHookGetsTheUserParameterAndFiveValues)
{
    role(320, 320);
    CSkillData s = skill(1, 5000);
    s.startBinds.binds = {bind(11, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}})};
    install({s});
    // Registered before the cast so that it is in place when the start binds run in the next
    // frame.
    skills().RegistScriptSkillExShowFunc(handle("function(...) shown = table.concat({...}, ',') end"));
    int tx = 0, ty = 0;
    skills().StartRoleSkill(1, 420, 320, tx, ty, 77, 0, 0, 0);
    frame(kDt);
    // 77 is the user parameter from the cast. The sixth bind value, 6, is not passed on.
    EXPECT_EQ(global("shown"), "77,1,2,3,4,5");
}

} // namespace
