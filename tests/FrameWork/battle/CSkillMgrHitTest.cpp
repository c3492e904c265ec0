/*
 * Checks how a running skill's attack area finds targets and reports them to the damage hook. A
 * test places characters, installs a recording hook with recordHits, casts from a fixed caster,
 * then steps frames and takes the recorded calls frame by frame. recordHits(true) confirms the
 * hits, so a target is reported once per wave; recordHits(false) leaves them unconfirmed, so later
 * checks report it again. The tests cover the timing of checks, the hook's arguments, who counts
 * as a candidate, the reaction to a confirmed hit, and skills whose target, caster or own run ends
 * early.
 */
#include "SkillHitFixture.h"

#include "FrameWork/chara/CCharaMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Ids of the skills built in hitSkills; a test picks the area behaviour it needs by id.
constexpr int kStanding = 10;
constexpr int kWaves = 11;
constexpr int kMoving = 12;
constexpr int kOverrides = 13;
constexpr int kChainOnHit = 14;
constexpr int kOnHit = 15;
constexpr int kAtCaster = 16;

// The index does not fit into 32 bits, and the hook test compares it as a double. That is exact,
// as doubles hold whole numbers up to 2^53.
constexpr int kCasterType = 3;
// An index beyond 32 bits: the hook must see it whole.
constexpr int64_t kCasterIndex = (int64_t(1) << 40) + 3;
constexpr int kCasterX = 400, kCasterY = 400;
// The areas stand this far ahead of the caster, so the caster is not among the candidates; cast
// to the right, their centre is (kAreaX, kAreaY).
constexpr int kAhead = 200;
// Works out to (600, 400). It holds only for casts to the right; a cast downwards puts the area at
// (400, 600) instead.
constexpr int kAreaX = kCasterX + kAhead, kAreaY = kCasterY;
// Only the direction from the caster matters here: the area stands kAhead pixels out, not at this
// aim point.
constexpr int kRight = kCasterX + 1000;

// 0.05 s frames add up to the step times the waves and the throttle are counted in.
constexpr float kDt = 0.05f;

// Builds a skill with exactly one step, so callers may adjust steps[0] directly. The waves divide
// the duration evenly: 0.6 s with 3 hits makes waves of 0.2 s.
CSkillData skillWith(int id, float duration, int hitCount, int radius)
{
    CSkillData skill;
    skill.id = id;
    ATTACK_RADIO_INFO step;
    step.duration = duration;
    step.hitCount = hitCount;
    step.radius = radius;
    step.offsetDist = kAhead;
    skill.steps.push_back(step);
    return skill;
}

std::vector<CSkillData> hitSkills()
{
    CSkillData moving = skillWith(kMoving, 1.0f, 1, 60);
    // 600 pixels a second is 30 pixels in a 0.05 s frame.
    moving.steps[0].moveSpeed = 600;
    CSkillData overrides = skillWith(kOverrides, 1.0f, 1, 60);
    overrides.hitbackDist = 11;
    overrides.hitStay = 12;
    overrides.hitExtra = 13;
    // Only knock-back and hit extra are overridden in the step. Hit stay is left alone, so a
    // report must mix 40 and 7 from the step with 12 from the skill.
    overrides.steps[0].hitbackOverride = 40;
    overrides.steps[0].hitExtraOverride = 7;
    CSkillData chain = skillWith(kChainOnHit, 1.0f, 1, 60);
    chain.steps[0].moveMode = 3;
    CSkillData onHit = skillWith(kOnHit, 1.0f, 1, 60);
    onHit.holdTimeAct = 2000;
    BIND_INFO action = BIND_INFO::CreateByType(1);
    action.SetParam(0, 602);
    BIND_INFO effect = BIND_INFO::CreateByType(3);
    effect.SetParam(0, 4321);
    BIND_INFO laterEffect = BIND_INFO::CreateByType(3);
    laterEffect.SetParam(0, 99);
    // The action sits between two effects. The effect lookup must therefore pick the first effect,
    // 4321 and not 99, while the action must still be found behind it.
    onHit.triDamage.binds = {effect, action, laterEffect};
    CSkillData standing = skillWith(kStanding, 1.0f, 1, 60);
    standing.hitbackDist = 21;
    standing.hitStay = 22;
    standing.hitExtra = 23;
    CSkillData atCaster = skillWith(kAtCaster, 1.0f, 1, 60);
    // Centres the area on the caster, which makes the caster itself a candidate.
    atCaster.steps[0].offsetDist = 0;
    return {standing, skillWith(kWaves, 0.6f, 3, 60), moving, overrides, chain, onHit, atCaster};
}

// Installs the skills and places one caster for each test. The helpers cast to the right and hand
// back hook calls grouped by frame, so an index in the result is a frame number.
class CSkillMgrHitTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        install(hitSkills());
        caster = place(kCasterType, kCasterIndex, kCasterX, kCasterY);
        ASSERT_NE(caster, nullptr);
    }

    // Runs frames of kDt until the skill ends (bounded); the hook calls of each frame.
    std::vector<std::vector<HookCall>> framesOf(int uid, int frames)
    {
        std::vector<std::vector<HookCall>> perFrame;
        // The end is checked before each frame, so the result is shorter than asked when the skill
        // ends early; loop over its size, not over the requested count.
        for (int i = 0; i < frames && !skills().IsSkillEnd(uid); ++i) {
            frame(kDt);
            perFrame.push_back(takeHits());
        }
        return perFrame;
    }

    // Records the hook, casts the skill to the right and runs one frame: the hook calls of it.
    std::vector<HookCall> castAndFrame(int uid, int skillId)
    {
        // The hook has to be in place before the frame runs, because an area makes its first check
        // in the very first frame.
        recordHits(false);
        cast(uid, skillId, caster, kRight, kCasterY);
        frame(kDt);
        return takeHits();
    }

    CChara* caster = nullptr;
};

// Confirming puts the target in the wave's hit set, so the check at 0.15 s, still in the first
// wave, stays silent. A new wave reports the target again under the next serial.
TEST_F(CSkillMgrHitTest, ConfirmedTargetIsReportedOncePerWaveWithANewSerial)
{
    place(2, 1, kAreaX + 30, kAreaY);
    recordHits(true);
    cast(500, kWaves, caster, kRight, kCasterY);
    const auto frames = framesOf(500, 20);
    std::vector<int> reportFrames, serials;
    for (size_t f = 0; f < frames.size(); ++f)
        for (const HookCall& call : frames[f]) {
            EXPECT_EQ(call.target(), CHARA_ID(2, 1));
            reportFrames.push_back(int(f));
            serials.push_back(call.waveSerial());
        }
    // Checks run at step times 0, 0.15, 0.3, 0.45 (the throttle); waves begin at 0 and at the
    // first checks after 0.2 s (0.3) and after 0.4 s (0.45).
    EXPECT_EQ(reportFrames, (std::vector<int>{0, 6, 9}));
    EXPECT_EQ(serials, (std::vector<int>{1, 2, 3}));
}

// The skill has one wave, but without a confirmation the target never counts as hit, so only the
// throttle limits the reports. Eleven frames stay within the skill's duration of 1 s.
TEST_F(CSkillMgrHitTest, UnconfirmedTargetIsReportedAtEveryCheckPastTheThrottle)
{
    place(2, 7, kAreaX + 30, kAreaY);
    recordHits(false);
    cast(600, kStanding, caster, kRight, kCasterY);
    std::vector<int> reportFrames;
    const auto frames = framesOf(600, 11);
    for (size_t f = 0; f < frames.size(); ++f)
        if (!frames[f].empty())
            reportFrames.push_back(int(f));
    // 0.001 s is added to each check's time, so a standing area checks again only once more than
    // 0.1 s have passed: every third frame.
    EXPECT_EQ(reportFrames, (std::vector<int>{0, 3, 6, 9}));
}

// After the first frame the target is moved 30 pixels each time to stay at the area's centre. Left
// standing, it would be 60 pixels away by frame 2 and out of reach.
TEST_F(CSkillMgrHitTest, MovingAreaPassesTheThrottleEveryFrame)
{
    CChara* target = place(2, 7, kAreaX, kAreaY);
    recordHits(false);
    cast(610, kMoving, caster, kRight, kCasterY);
    std::vector<int> reportFrames;
    for (int f = 0; f < 8; ++f) {
        frame(kDt);
        if (!takeHits().empty())
            reportFrames.push_back(f);
        // The target keeps up with the area, which travels 30 pixels a frame.
        moveTo(target, kAreaX + 30 * (f + 1), kAreaY);
    }
    EXPECT_EQ(reportFrames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CSkillMgrHitTest, HookReceivesSixteenArgumentsOfTheirScriptTypes)
{
    place(2, 9, kCasterX + 30, kCasterY + kAhead);
    recordHits(false);
    // Aims downwards, so the area lies 200 pixels below the caster, where the target stands. The
    // -5 and 77 passed here must come back unchanged as arguments 13 and 14.
    skills().StartSkill(700, kStanding, kCasterType, kCasterIndex, kCasterX, kCasterY + 100, 0, 0, true, -5, 77,
                        true, 0, 0);
    frame(kDt);
    const std::vector<HookCall> calls = takeHits();
    ASSERT_EQ(calls.size(), 1u);
    const HookCall& call = calls[0];
    ASSERT_EQ(call.args.size(), 16u);
    for (const std::string& type : call.types)
        EXPECT_EQ(type, "number");
    const float faceAngle = caster->GetFaceAngle();
    const std::vector<double> expected = {kCasterType, double(kCasterIndex), 2, 9, 700, kStanding, 1, kCasterX,
                                          kCasterY, 21, 22, 23, -5, 77, double(faceAngle), 1};
    EXPECT_EQ(call.args, expected);
    EXPECT_NE(std::trunc(call.args[14]), call.args[14]) << "the angle arrives as a fraction";
    EXPECT_TRUE(skills().IsSkillAlreadyDamage(700));
}

// A step value wins over the skill's value where it is set. A knock-back set in the step also
// moves its source from the caster's start to the area's centre, here from (400, 400) to (600,
// 400).
TEST_F(CSkillMgrHitTest, StepValuesOverrideTheSkillsAndMoveTheKnockBackSource)
{
    struct Case {
        const char* what;
        int skillId;
        // Arguments 8 to 12 and 15, 16: source x, y, knock-back, hit stay, hit extra, angle, flag.
        std::vector<double> values;
    };
    const Case cases[] = {
        {"the skill's values from the caster's start", kStanding, {kCasterX, kCasterY, 21, 22, 23, 0.0, 1}},
        {"a step knock-back measured from the area", kOverrides, {kAreaX, kAreaY, 40, 12, 7, 0.0, 1}},
        {"a chain-on-hit step flags 0", kChainOnHit, {kCasterX, kCasterY, 0, 0, 0, 0.0, 0}},
    };
    int uid = 710;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(2, 9, kAreaX + 30, kAreaY);
        const std::vector<HookCall> calls = castAndFrame(uid++, c.skillId);
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<double>& a = calls[0].args;
        // Indexes count from 0, so a[7] is argument 8. Arguments 13 and 14 are left out, as they
        // come from the cast and not from the skill.
        EXPECT_EQ((std::vector<double>{a[7], a[8], a[9], a[10], a[11], a[14], a[15]}), c.values);
        // The skill would run for a full second; stopping it keeps its reports out of the next
        // case.
        skills().StopAll();
    }
}

TEST_F(CSkillMgrHitTest, LockedSkillReportsOnlyItsTarget)
{
    place(2, 1, kAreaX + 20, kAreaY);
    place(2, 2, kAreaX - 20, kAreaY);
    recordHits(false);
    cast(730, kStanding, caster, kRight, kCasterY);
    // Set between the cast and the first frame, before any check has run. Both targets are 20
    // pixels from the centre, so only the lock can keep the other one out.
    skills().GetExecInfo(730)->lockTarget = CHARA_ID(2, 2);
    std::set<CHARA_ID> reported;
    for (const auto& frame : framesOf(730, 12))
        for (const HookCall& call : frame)
            reported.insert(call.target());
    EXPECT_EQ(reported, (std::set<CHARA_ID>{{2, 2}}));
}

// Identifiers sort by type first and then by index, whatever the order of placing: (2, 3), (2,
// 50), the caster of type 3, then (4, 8). A large index does not outweigh a smaller type.
TEST_F(CSkillMgrHitTest, CandidatesAreReportedInIdentifierOrderAndTheCasterToo)
{
    place(4, 8, kCasterX + 20, kCasterY);
    place(2, 50, kCasterX - 20, kCasterY);
    place(2, 3, kCasterX, kCasterY + 20);
    std::vector<CHARA_ID> order;
    for (const HookCall& call : castAndFrame(740, kAtCaster))
        order.push_back(call.target());
    EXPECT_EQ(order, (std::vector<CHARA_ID>{{2, 3}, {2, 50}, {kCasterType, kCasterIndex}, {4, 8}}));
}

TEST_F(CSkillMgrHitTest, PlayerOutsideTheGridIsHitByItsPixelDistance)
{
    struct Case {
        int dx, dy;
        bool hit;
    };
    // Radius 60: a truncated distance of 59 hits, 60 does not.
    const Case cases[] = {{59, 0, true}, {60, 0, false}, {42, 42, true}, {43, 43, false}, {0, -59, true}};
    int uid = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        placePlayer(5, kAreaX + c.dx, kAreaY + c.dy);
        bool playerHit = false;
        for (const HookCall& call : castAndFrame(uid, kStanding))
            playerHit = playerHit || call.target() == CHARA_ID(CHARA_ID::kRoleType, 5);
        EXPECT_EQ(playerHit, c.hit);
        skills().StopAll();
        ++uid;
    }
}

TEST_F(CSkillMgrHitTest, ConfirmingAHitRunsTheOnHitActionsButNotItsEffects)
{
    place(2, 9, kAreaX + 30, kAreaY);
    ASSERT_EQ(castAndFrame(900, kOnHit).size(), 1u);
    EXPECT_EQ(skills().GetHitEffectID(900), 4321) << "the first effect of the on-hit list";
    EXPECT_EQ(skills().GetHitEffectID(901), 0);
    const int64_t effectsBefore = int64_t(skills().GetExecInfo(900)->hitEffects.size());
    // The recording hook left the hit unconfirmed, so this call is what sets off the on-hit
    // actions and enters the target in the step's hit set.
    skills().NotifySkillHit(900, 2, 9);
    EXPECT_EQ(caster->GetAction(), 602);
    EXPECT_EQ(int64_t(skills().GetExecInfo(900)->hitEffects.size()), effectsBefore) << "no effect started";
    EXPECT_EQ(skills().GetExecInfo(900)->stepRuns[0].hitSet.count(CHARA_ID(2, 9)), 1u);
    // Resets the action first; otherwise the 602 left from the confirmation would satisfy the next
    // check by itself.
    caster->SetAction(0, true);
    skills().NotifySkill(900, 1);
    EXPECT_EQ(caster->GetAction(), 602) << "kind 1 runs the on-hit actions again";
    // An unknown kind and an id with no running skill are both accepted without any effect being
    // expected.
    skills().NotifySkill(900, 7);
    skills().NotifySkillHit(12345, 2, 9);
}

// Calls the default reaction directly. Without defaultKill the target only plays a hit action and
// stays; with it the target plays action 11, fades and is gone once the fade is over.
TEST_F(CSkillMgrHitTest, DefaultReactionHitsAndWithDefaultKillAlsoKills)
{
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "defaultKill" : "hit only");
        CChara* target = place(2, 20, kAreaX + 30, kAreaY);
        skills().SetDefaultKill(kill);
        skills().RegistScriptDamageFunc(-1);
        skills().DefaultDamageFunc(2, 20);
        // The hit reaction plays one of the two hit actions (10 or 16); "dead" is 11.
        const int action = target->GetAction();
        if (kill)
            EXPECT_EQ(action, 11);
        else
            EXPECT_TRUE(action == 10 || action == 16) << action;
        EXPECT_EQ(target->isFading(), kill);
        skills().DefaultDamageFunc(2, 404);
        // Forty frames are 2 s, enough for the fade to finish and the character to be deleted.
        for (int i = 0; i < 40; ++i)
            frame(kDt);
        EXPECT_EQ(CCharaMgr::getInstance()->GetChara(2, 20) == nullptr, kill) << "deleted after the fade";
        // After the pass without a kill the target is still there; removing it lets the next pass
        // place index 20 afresh.
        CCharaMgr::getInstance()->DeleteChara(2, 20, false);
    }
}

// The target was never confirmed, so it would be reported again at the later checks in frames 3, 6
// and 9. Once deleted, it must drop out of them.
TEST_F(CSkillMgrHitTest, TargetDeletedBetweenWavesIsSkipped)
{
    place(2, 1, kAreaX + 30, kAreaY);
    EXPECT_EQ(castAndFrame(1000, kStanding).size(), 1u);
    CCharaMgr::getInstance()->DeleteChara(2, 1, false);
    for (const auto& frame : framesOf(1000, 10))
        EXPECT_TRUE(frame.empty());
}

// Both targets are in reach of the same check. The hook ends the skill during the first report,
// and the count of 1 shows that the second target is not reported after that.
TEST_F(CSkillMgrHitTest, HookThatEndsTheSkillStopsItsReports)
{
    place(2, 1, kAreaX + 20, kAreaY);
    place(2, 2, kAreaX - 20, kAreaY);
    run(R"(
        g_calls = 0
        CSkillMgr:getInstance():RegistScriptDamageFunc(CLuaFunction:create(function(_, _, _, _, uid)
            g_calls = g_calls + 1
            CSkillMgr:getInstance():NotifySkill(uid, 0)
        end))
    )");
    cast(1100, kStanding, caster, kRight, kCasterY);
    frame(kDt);
    frame(kDt);
    EXPECT_EQ(global("g_calls"), "1");
    EXPECT_TRUE(skills().IsSkillEnd(1100));
}

TEST_F(CSkillMgrHitTest, CasterDeletedWhileItsSkillRunsEndsIt)
{
    place(2, 1, kAreaX + 20, kAreaY);
    recordHits(false);
    cast(1200, kStanding, caster, kRight, kCasterY);
    frame(kDt);
    // Empties the record of the first frame, so the final check sees only calls made after the
    // caster was deleted.
    takeHits();
    CCharaMgr::getInstance()->DeleteChara(kCasterType, kCasterIndex, false);
    frame(kDt);
    EXPECT_TRUE(skills().IsSkillEnd(1200));
    EXPECT_TRUE(takeHits().empty());
}

} // namespace
