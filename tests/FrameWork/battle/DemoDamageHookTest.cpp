// The demo game's damage hook (demo/package/assets/script/demo/battle.lua) on real skills: the
// player's skills hurt monsters only, the monsters' skills hurt the player only, and a hit that
// counts is confirmed, so it comes once a wave.

#include "SkillHitFixture.h"

#include "FrameWork/battle/CConditionMgr.h"
#include "engine/resources/FileUtils.h"

#include <gtest/gtest.h>

namespace {

constexpr int kMonster = 2, kVillager = 0;

// Casts real skills and lets the demo's battle script judge each hit. What it decides ends up in
// the script tables g_damage and g_playerHits, which the tests count.
class DemoDamageHookTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        // Has to be set before the script below, which requires the battle script from this
        // package.
        ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(std::string(GC_SOURCE_DIR) + "/demo/package"));
        // One skill for everyone: an area of 80 pixels around the caster, one wave of a second.
        CSkillData area = skill(2001, 0, {step(0, 1.0f)});
        area.steps[0].hitCount = 1;
        area.steps[0].radius = 80;
        area.steps[0].originType = 1;
        area.hitbackDist = 40;
        install({area});
        // A stand-in for the monsters module: type 2 are monsters; it records what it is told.
        run(R"(
            g_damage, g_playerHits = {}, {}
            package.loaded["assets.script.demo.game.monsters"] = nil
            package.loaded["assets.script.demo.battle"] = nil
            package.preload["assets.script.demo.monsters"] = function()
              return {onDamage = function(type, index, amount, skill)
                g_damage[#g_damage + 1] = {type = type, index = index, amount = amount, skill = skill}
                return type == 2
              end}
            end
            battle = require("assets.script.demo.battle")
            battle.start()
            battle.onPlayerHit = function(amount, type, index, skill)
              g_playerHits[#g_playerHits + 1] = {amount = amount, type = type, index = index}
            end
        )");
    }
    void TearDown() override
    {
        run("package.preload['assets.script.demo.monsters'] = nil");
        // The condition manager is shared, so a hold or a death left by one test would stop the
        // player from moving in the next.
        CConditionMgr::instance()->mfHoldMoveTime(0);
        CConditionMgr::instance()->mbDeath(false);
        SkillHitFixture::TearDown();
    }
    // Counts the entries of a script list that meet a condition. The condition is Lua text in
    // which `c` is the entry.
    int count(const std::string& list, const std::string& condition)
    {
        return run("local n = 0 for _, c in ipairs(" + list + ") do if " + condition +
                   " then n = n + 1 end end return n");
    }
};

TEST_F(DemoDamageHookTest, ThePlayersSkillHurtsTheMonsterOnceAWaveAndNeverThePlayerOrAVillager)
{
    // The monster and the villager stand 40 pixels from the player, and the player stands at the
    // centre, so all three are inside the area of 80.
    CChara* player = placePlayer(kRoleIndex, 320, 320);
    place(kMonster, 5, 360, 320);
    place(kVillager, 101, 320, 360);
    run("uid = CSkillMgr:getInstance():StartRoleSkill(2001, 360, 320, 0, 0, 0, 0, 2, 5)");
    // Twelve frames are 0.4 s, well within the single wave of one second.
    frames(12, 1.0f / 30);

    EXPECT_EQ(count("g_damage", "c.type == 2 and c.index == 5 and c.skill == 2001 and c.amount >= 10"), 1)
        << "confirmed once, so not reported again in the same wave";
    EXPECT_GE(count("g_damage", "c.type == 0"), 2) << "a villager is no hit: never confirmed, asked again";
    EXPECT_EQ(count("g_damage", "c.type == " + std::to_string(player->GetCharTypeID())), 0)
        << "the caster stands in its own area but is not hurt by it";
    EXPECT_EQ(count("g_playerHits", "true"), 0);
    EXPECT_EQ(run("return battle.hits"), 1);
}

TEST_F(DemoDamageHookTest, AMonstersSkillHurtsThePlayerButNotAnotherMonster)
{
    CChara* player = placePlayer(kRoleIndex, 320, 320);
    // The caster is 40 pixels from both the player and the second monster, so distance spares
    // neither of them.
    CChara* monster = place(kMonster, 5, 360, 320);
    place(kMonster, 6, 360, 360);
    cast(5000010, 2001, monster, 320, 320);
    frames(12, 1.0f / 30);

    EXPECT_EQ(count("g_playerHits", "c.type == 2 and c.index == 5 and c.amount >= 10"), 1);
    EXPECT_EQ(count("g_damage", "true"), 0) << "monsters do not hurt monsters";
    EXPECT_EQ(run("return battle.hits"), 0);
    EXPECT_EQ(player->GetCharTypeID(), 15);
}

TEST_F(DemoDamageHookTest, AHitOnThePlayerHoldsItsWalkAndItsHitPointsGoDown)
{
    // The module is loaded anew for fresh hit points, and create() comes before GetRole() because
    // it makes the player. The walk is tried in the same script, while the hold is still on.
    run(R"(
        package.loaded["assets.script.demo.game.player"] = nil
        player = require("assets.script.demo.game.player")
        player.create(320, 320)
        battle.onPlayerHit = player.onHit
        before = player.hp
        battle.decide(2, 5, 15, CCharaMgr:getInstance():GetRole():GetIndex(), 3001, 12)
        after = player.hp
        walked = player.walkTo(400, 320)
    )");
    EXPECT_EQ(run("return before - after"), 12);
    EXPECT_FALSE(CConditionMgr::instance()->IsMoveable());
    EXPECT_EQ(global("walked"), "false") << "held by the hit";
    // Half a second outlasts the hold, so the same walk is accepted below.
    CConditionMgr::instance()->Update(0.5f);
    EXPECT_TRUE(CConditionMgr::instance()->IsMoveable());
    EXPECT_EQ(run("return player.walkTo(400, 320) and 1 or 0"), 1) << "free again once the hold is over";
}

TEST_F(DemoDamageHookTest, APlayerOutOfHitPointsGoesDownAndStandsUpAgainWhole)
{
    // The hit takes exactly the full hit points, which must already count as down.
    run(R"(
        package.loaded["assets.script.demo.game.player"] = nil
        player = require("assets.script.demo.game.player")
        player.create(320, 320)
        player.onHit(player.maxHp)
        downAction = CCharaMgr:getInstance():GetRole():GetAction()
    )");
    EXPECT_EQ(run("return downAction"), 11);
    EXPECT_FALSE(CConditionMgr::instance()->IsActable()) << "down: no skills";
    EXPECT_EQ(run("return player.walkTo(400, 320) and 1 or 0"), 0);

    // One hundred updates of 0.05 s are 5 s, longer than the player stays down. Standing up
    // restores the hit points and allows skills again.
    run("for _ = 1, 100 do player.update(0.05) end");
    EXPECT_NE(run("return CCharaMgr:getInstance():GetRole():GetAction()"), 11) << "standing, not lying";
    EXPECT_EQ(run("return player.hp == player.maxHp and 1 or 0"), 1);
    EXPECT_TRUE(CConditionMgr::instance()->IsActable());
}

} // namespace
