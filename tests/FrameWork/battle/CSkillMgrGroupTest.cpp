/*
 * Drives group skills, where one StartRoleGroupSkill call has the player strike a list of targets
 * one after another. A test places targets around the player, starts a group, then steps frames
 * and reads skills().group: the planned strikes, currentUid for the strike in progress and
 * groupRunning for the end. The skill used decides the pace: one that never damages makes the
 * group wait out the long delay, one that hits at once lets it move on after the short delay.
 * Strike order, strike points, refused starts, the script callback and pausing are all checked
 * against that state.
 */
#include "SkillHitFixture.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A strike that never hits and holds its caster for two seconds.
constexpr int kMiss = 30;
// A strike whose area around the player hits at once.
constexpr int kHit = 31;

// 1/16 s frames: the group's waits of 0.2 and 0.4 s end in frames 4 and 7 after a strike starts.
constexpr float kDt = 0.0625f;

// Target offsets from this point are the distances that decide the strike order: kPlayerX + 300
// stands 300 pixels away.
constexpr int kPlayerX = 600, kPlayerY = 600;

// Both skills hold for 2000 ms, far beyond the longest group wait of 0.4 s. A strike's skill that
// is over sooner was therefore ended by the group, not by its own hold time.
std::vector<CSkillData> groupSkills()
{
    // Without any step there is no attack area, so this skill has nothing to report by itself.
    CSkillData miss;
    miss.id = kMiss;
    miss.holdTimeAct = 2000;
    CSkillData hit;
    hit.id = kHit;
    hit.holdTimeAct = 2000;
    // A single wave with radius 150 takes in targets 60 pixels to either side of the player, so a
    // test can tell the strike's own target from others within reach.
    ATTACK_RADIO_INFO area;
    area.duration = 2.0f;
    area.hitCount = 1;
    area.radius = 150;
    hit.steps.push_back(area);
    return {miss, hit};
}

// Installs the two skills and places the player as index 5 before each test. The arrays are
// members so that they outlast the start call and can be emptied in TearDown.
class CSkillMgrGroupTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        install(groupSkills());
        player = placePlayer(5, kPlayerX, kPlayerY);
    }
    // The arrays hold their characters: they let go before the characters' manager ends.
    void TearDown() override
    {
        array = ArrayDelegate();
        other = ArrayDelegate();
        SkillHitFixture::TearDown();
    }

    // Appends to the shared member and returns it, so a second call within one test adds to the
    // first list instead of replacing it. Use the other array where a separate list is needed.
    ArrayDelegate& targets(const std::vector<CChara*>& charas)
    {
        for (CChara* chara : charas)
            array.addObject(chara);
        return array;
    }

    // Looks the strike up anew by currentUid. The result is null when no strike is in progress (id
    // -1), so the frame loops test it before reading from it.
    const CSkillExecInfo* strike() { return skills().GetExecInfo(skills().group.currentUid); }

    CChara* player = nullptr;
    ArrayDelegate array;
    ArrayDelegate other;
};

// A strike count of 0 with one target becomes three strikes. The strike points lie on a circle
// around the target, because one target offers no change of direction.
TEST_F(CSkillMgrGroupTest, SingleTargetIsStruckThreeTimesFromTheRingAroundIt)
{
    CChara* target = place(2, 1, 800, 600);
    skills().StartRoleGroupSkill(kMiss, &targets({target}), 0, 0.2f, 0.4f, 0, 0);
    ASSERT_TRUE(skills().group.groupRunning);
    EXPECT_EQ(skills().group.strikeCount, 3);
    EXPECT_TRUE(skills().group.singleTarget);

    std::vector<engine::Vec2> points;
    int lastUid = -1;
    // Three strikes that each wait 0.4375 s need about 21 frames; 40 only bounds the loop should
    // the group never end.
    for (int f = 0; f < 40 && skills().group.groupRunning; ++f) {
        frame(kDt);
        if (skills().group.currentUid != lastUid && strike()) {
            lastUid = skills().group.currentUid;
            points.emplace_back(float(strike()->dashX), float(strike()->dashY));
            EXPECT_EQ(strike()->lockTarget, CHARA_ID(2, 1));
        }
    }
    // 0, 3/7 and 6/7 of a turn from the direction player to target, 250 pixels out.
    ASSERT_EQ(points.size(), 3u);
    for (size_t i = 0; i < points.size(); ++i) {
        // Successive strikes step three sevenths of a turn. Strike 1 gives 3/7, about 154 degrees,
        // so (574, 708); strike 2 gives 6/7, about 309 degrees, so (955, 404). The tolerance of 1
        // absorbs rounding before the truncation to whole pixels.
        const double a = double((i * 3) % 7) * 2 * std::numbers::pi / 7;
        EXPECT_NEAR(points[i].x, std::trunc(800 + 250 * std::cos(a)), 1) << "strike " << i;
        EXPECT_NEAR(points[i].y, std::trunc(600 + 250 * std::sin(a)), 1) << "strike " << i;
    }
    EXPECT_EQ(points[0], engine::Vec2(1050, 600)) << "beyond the target on the far side";
    EXPECT_FALSE(skills().group.groupRunning);
}

// Distances 10, 40, 70 and 100 are taken alternately from both ends: 10, 100, 40, 70. Six strikes
// over four targets then wrap round to 10 and 100. The array is filled in another order to show
// that distance decides, not insertion.
TEST_F(CSkillMgrGroupTest, SeveralTargetsAreStruckNearFarNearFarAndThenAgain)
{
    CChara* d70 = place(2, 3, kPlayerX - 70, kPlayerY);
    CChara* d10 = place(2, 1, kPlayerX + 10, kPlayerY);
    CChara* d100 = place(2, 4, kPlayerX, kPlayerY - 100);
    CChara* d40 = place(2, 2, kPlayerX, kPlayerY + 40);
    skills().StartRoleGroupSkill(kMiss, &targets({d70, d10, d100, d40}), 6, 0.2f, 0.4f, 0, 0);
    const std::vector<CHARA_ID> order = {{2, 1}, {2, 4}, {2, 2}, {2, 3}, {2, 1}, {2, 4}};
    EXPECT_EQ(skills().group.strikes, order);

    std::vector<CHARA_ID> struck;
    for (int f = 0; f < 60 && skills().group.groupRunning; ++f) {
        const int before = skills().group.currentUid;
        frame(kDt);
        if (skills().group.currentUid != before && strike())
            struck.push_back(strike()->lockTarget);
    }
    EXPECT_EQ(struck, order);
}

// The point lies on the line from player to target, 50 pixels before the target. The nearer target
// is only 30 pixels below the player, so 630 - 50 gives y = 580, which is 20 above the player.
TEST_F(CSkillMgrGroupTest, StrikePointIsFiftyPixelsShortOfTheTarget)
{
    CChara* far = place(2, 1, kPlayerX + 300, kPlayerY);
    CChara* near = place(2, 2, kPlayerX, kPlayerY + 30);
    skills().StartRoleGroupSkill(kMiss, &targets({far, near}), 0, 0.2f, 0.4f, 0, 0);
    frame(kDt);
    ASSERT_NE(strike(), nullptr);
    EXPECT_EQ(strike()->lockTarget, CHARA_ID(2, 2));
    EXPECT_EQ(engine::Vec2(float(strike()->dashX), float(strike()->dashY)), engine::Vec2(kPlayerX, kPlayerY - 20))
        << "a target nearer than 50 pixels puts the point behind the player";
}

TEST_F(CSkillMgrGroupTest, StrikeWithoutDamageEndsInAForcedDamageCallAndTheNextStrike)
{
    CChara* a = place(2, 1, kPlayerX + 200, kPlayerY);
    CChara* b = place(2, 2, kPlayerX - 300, kPlayerY);
    recordHits(false);
    skills().StartRoleGroupSkill(kMiss, &targets({a, b}), 0, 0.2f, 0.4f, 0, 0);
    frame(kDt);
    const int first = skills().group.currentUid;
    ASSERT_NE(first, -1);
    // Frames 1 to 6 bring the strike to 6 * 0.0625 = 0.375 s, still under the 0.4 s timeout. The
    // next frame reaches 0.4375 s and passes it.
    for (int f = 1; f < 7; ++f) {
        frame(kDt);
        EXPECT_TRUE(takeHits().empty()) << "frame " << f;
        EXPECT_EQ(skills().group.currentUid, first);
    }
    frame(kDt);
    const std::vector<HookCall> calls = takeHits();
    ASSERT_EQ(calls.size(), 1u) << "more than 0.4 s after the strike started";
    // The forced call names the player, the target, the strike's id and the skill; the values that
    // a real hit would fill in are 0, and the last argument is 1.
    const std::vector<double> expected = {CHARA_ID::kRoleType, 5, 2, 1, double(first), kMiss, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0.0, 1};
    EXPECT_EQ(calls[0].args, expected);
    EXPECT_NE(skills().group.currentUid, first) << "the next strike starts in the same frame";
    EXPECT_TRUE(skills().IsSkillEnd(first)) << "the previous strike's skill is ended";
    EXPECT_EQ(strike()->lockTarget, CHARA_ID(2, 2));
}

TEST_F(CSkillMgrGroupTest, StrikeThatDamagesIsFollowedAfterTheShortDelay)
{
    CChara* a = place(2, 1, kPlayerX + 60, kPlayerY);
    CChara* b = place(2, 2, kPlayerX - 60, kPlayerY);
    recordHits(false);
    skills().StartRoleGroupSkill(kHit, &targets({a, b}), 0, 0.2f, 0.4f, 0, 0);
    frame(kDt);
    const int first = skills().group.currentUid;
    std::vector<CHARA_ID> hitTargets;
    for (const HookCall& call : takeHits())
        hitTargets.push_back(call.target());
    EXPECT_EQ(hitTargets, (std::vector<CHARA_ID>{{2, 1}})) << "only the strike's target, not the player";
    EXPECT_TRUE(skills().IsSkillAlreadyDamage(first));
    for (int f = 1; f < 4; ++f) {
        frame(kDt);
        EXPECT_EQ(skills().group.currentUid, first) << "frame " << f;
    }
    frame(kDt);
    EXPECT_NE(skills().group.currentUid, first) << "damaged and more than 0.2 s";
}

TEST_F(CSkillMgrGroupTest, VanishedTargetIsPassedOverWithoutWaiting)
{
    CChara* a = place(2, 1, kPlayerX + 100, kPlayerY);
    CChara* b = place(2, 2, kPlayerX + 300, kPlayerY);
    skills().StartRoleGroupSkill(kMiss, &targets({a, b}), 3, 0.2f, 0.4f, 0, 0);
    EXPECT_EQ(skills().group.strikes, (std::vector<CHARA_ID>{{2, 1}, {2, 2}, {2, 1}}));
    // The strike list was fixed at the start, so it still names this target after the deletion;
    // its absence is only met when its turn comes.
    CCharaMgr::getInstance()->DeleteChara(2, 2, false);
    std::vector<int> strikeFrames;
    int last = -1;
    for (int f = 0; f < 40 && skills().group.groupRunning; ++f) {
        frame(kDt);
        if (skills().group.currentUid != last) {
            last = skills().group.currentUid;
            strikeFrames.push_back(f);
        }
    }
    // Strike 0 at frame 0; its timeout at frame 7 meets the vanished target (no strike: id -1);
    // strike 2 follows in frame 8.
    EXPECT_EQ(strikeFrames, (std::vector<int>{0, 7, 8}));
}

TEST_F(CSkillMgrGroupTest, SecondStartIsRefusedWhileAGroupRuns)
{
    CChara* a = place(2, 1, kPlayerX + 100, kPlayerY);
    CChara* b = place(2, 2, kPlayerX + 300, kPlayerY);
    skills().StartRoleGroupSkill(kMiss, &targets({a}), 0, 0.2f, 0.4f, 0, 0);
    other.addObject(b);
    skills().StartRoleGroupSkill(kMiss, &other, 0, 0.2f, 0.4f, 0, 0);
    EXPECT_EQ(skills().group.strikes.front(), CHARA_ID(2, 1));
    ArrayDelegate empty;
    // Clears the running state by hand, so that the following refusal can only come from the empty
    // array and not from the group already under way.
    skills().group.groupRunning = false;
    skills().StartRoleGroupSkill(kMiss, &empty, 0, 0.2f, 0.4f, 0, 0);
    EXPECT_FALSE(skills().group.groupRunning) << "an empty array starts nothing";
}

// A negative count is not taken as a number of strikes: two targets give two entries, the nearer
// first.
TEST_F(CSkillMgrGroupTest, NegativeStrikeCountsStrikeEveryTargetOnce)
{
    CChara* a = place(2, 1, kPlayerX + 100, kPlayerY);
    CChara* b = place(2, 2, kPlayerX + 300, kPlayerY);
    skills().StartRoleGroupSkill(kMiss, &targets({a, b}), -4, 0.2f, 0.4f, 0, 0);
    EXPECT_EQ(skills().group.strikes, (std::vector<CHARA_ID>{{2, 1}, {2, 2}}));
}

TEST_F(CSkillMgrGroupTest, GroupNeedsThePlayerAndCharactersToStrike)
{
    CChara* a = place(2, 1, kPlayerX + 100, kPlayerY);
    // Called only to fill the array; the node added next is an object that is not a character.
    targets({a});
    array.addObject(engine::Node::create());
    CCharaMgr::getInstance()->role = nullptr;
    skills().StartRoleGroupSkill(kMiss, &array, 0, 0.2f, 0.4f, 0, 0);
    EXPECT_FALSE(skills().group.groupRunning) << "no player to strike with";
    CCharaMgr::getInstance()->role = player;
    skills().StartRoleGroupSkill(kMiss, &array, 0, 0.2f, 0.4f, 0, 0);
    // The node does not count as a target either: one character remains, so a count of 0 again
    // gives the three strikes of a single target.
    EXPECT_EQ(skills().group.strikes, (std::vector<CHARA_ID>{{2, 1}, {2, 1}, {2, 1}}))
        << "objects that are not characters are passed over";
}

TEST_F(CSkillMgrGroupTest, ScriptsStartGroupsWithDefaultsAndHearOfEachStrike)
{
    place(2, 1, kPlayerX + 200, kPlayerY);
    run(R"(
        g_strikes = {}
        local mgr = CSkillMgr:getInstance()
        mgr:RegistScriptGroupSkillFunc(CLuaFunction:create(function(...)
            g_strikes[#g_strikes + 1] = table.concat({...}, ",")
        end))
        local targets = ArrayDelegate:new()
        targets:addObject(CCharaMgr:getInstance():GetChara(2, 1))
        mgr:StartRoleGroupSkill()" + std::to_string(kMiss) + R"(, targets)
        targets:release()
    )");
    // The script leaves out the count and both delays. The default count is 7 and not 0, so the
    // rule of three strikes for a single target does not apply.
    EXPECT_EQ(skills().group.strikeCount, 7) << "seven strikes by default";
    EXPECT_FLOAT_EQ(skills().group.afterHitDelay, 0.2f);
    EXPECT_FLOAT_EQ(skills().group.noHitTimeout, 0.4f);
    frame(kDt);
    const int uid = skills().group.currentUid;
    // The callback receives grid cells of 32 pixels, not pixels, and the same cell twice. A strike
    // point of (1050, 600) would arrive as column 32, row 18.
    const int col = strike()->dashX / 32, row = strike()->dashY / 32;
    const std::string expected = std::to_string(uid) + "," + std::to_string(kMiss) + "," + std::to_string(col) +
                                 "," + std::to_string(row) + "," + std::to_string(col) + "," + std::to_string(row);
    EXPECT_EQ(run("return #g_strikes"), 1);
    EXPECT_EQ(run("return g_strikes[1] == '" + expected + "' and 1 or 0"), 1) << expected;
}

TEST_F(CSkillMgrGroupTest, PausedManagerFreezesTheGroup)
{
    CChara* a = place(2, 1, kPlayerX + 200, kPlayerY);
    skills().StartRoleGroupSkill(kMiss, &targets({a}), 0, 0.2f, 0.4f, 0, 0);
    skills().Pause();
    // Ten frames are 0.625 s, longer than either delay, so a group that kept counting while paused
    // would show it in groupElapsed.
    for (int f = 0; f < 10; ++f)
        frame(kDt);
    EXPECT_EQ(skills().group.currentUid, -1);
    EXPECT_EQ(skills().group.groupElapsed, 0.0f);
    skills().Resume();
    frame(kDt);
    EXPECT_NE(skills().group.currentUid, -1);
}

} // namespace
