// The demo's monsters (demo/package/assets/script/demo/monsters.lua) on a real map with real
// characters and skills: offline they keep their own hit points, die and come back; online the
// server's word decides; and a monster that sees the player chases it and bites.

#include "SkillHitFixture.h"

#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/resources/FileUtils.h"

#include <gtest/gtest.h>

namespace {

// The same numbers appear in the scripts: 2 is the type under which the monsters are created, and
// 3001 is the skill in the attack node of tree 1.
constexpr int kMonster = 2;
constexpr int kBite = 3001;

// Stand-ins for the network script and the map break, recording what they are asked, and the
// monsters' trees: kind 1 chases the player within 300 pixels and bites it within 70; the others
// idle.
constexpr const char* kWorld = R"(
  g_sent, g_breaks, g_passed = {}, {}, {}
  package.loaded["assets.script.net_demo"] = {
    state = "offline", player = 7,
    enterMap = function(map, x, y) g_sent[#g_sent + 1] = "enter " .. map end,
    hit = function(id, amount) g_sent[#g_sent + 1] = "hit " .. id .. " " .. amount end,
    onWorld = function(event, ...) g_passed[#g_passed + 1] = event end,
  }
  package.loaded["assets.script.demo.mapbreak"] = {
    breakAt = function(x, y) g_breaks[#g_breaks + 1] = x .. "," .. y end,
  }
  local trees = CBevTreeDataMgr:getInstance()
  local biter = trees:CreateBevTree(1)
  local fight = trees:AddChild(biter, 2, 0)
  trees:AddChild(fight, 3, 1, {300})
  local attack = trees:AddChild(fight, 4, 0)
  trees:AddChild(attack, 5, 1, {3001, 70, 1000})
  trees:AddChild(attack, 5, 2, {56, 300})
  trees:AddChild(biter, 5, 4, {500})
  for id = 2, 3 do trees:AddChild(trees:CreateBevTree(id), 5, 4, {500}) end
  net = package.loaded["assets.script.net_demo"]
  monsters = require("assets.script.demo.monsters")
)";

class DemoMonstersScriptTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(std::string(GC_SOURCE_DIR) + "/demo/package"));
        // The hit area has a radius of 40 and lies 30 pixels out, so it reaches 30 + 40 = 70
        // pixels, the distance at which tree 1 bites.
        CSkillData bite = skill(kBite, 400, {step(0.1f, 0.2f)});
        bite.steps[0].hitCount = 1;
        bite.steps[0].radius = 40;
        bite.steps[0].offsetDist = 30;
        install({bite, skill(2001)});
        recordHits(true);
        ASSERT_EQ(run(kWorld), 0);
    }
    void TearDown() override
    {
        // The shared tree manager must be empty again, because the next setup creates trees 1 to 3
        // anew.
        CBevTreeDataMgr::instance()->ReleaseAll();
        SkillHitFixture::TearDown();
    }
    // Frames of the world and of the monsters' script, as the game's frame runs them.
    void play(float seconds, float dt = 1.0f / 30)
    {
        // The world moves first, so the script decides on the positions and actions of the same
        // frame.
        for (float t = 0; t < seconds; t += dt) {
            frame(dt);
            run("monsters.update(" + std::to_string(dt) + ")");
        }
    }
    // run() gives back a number, so the Lua condition is turned into 1 or 0.
    bool holds(const std::string& expression) { return run("return (" + expression + ") and 1 or 0") == 1; }
    std::string joined(const char* table)
    {
        // Joins a script list with spaces, so one comparison checks both its content and its
        // order.
        run(std::string("g_joined = table.concat(") + table + ", ' ')");
        return global("g_joined");
    }
};

TEST_F(DemoMonstersScriptTest, OfflineTheMonstersOfTheMapAreOursToHurtKillAndBringBack)
{
    placePlayer(kRoleIndex, 200, 200);
    run("monsters.start() monsters.onMapEntered(1)");
    play(1);
    EXPECT_TRUE(holds("monsters.alive() == 0")) << "waiting for a login first";
    // Five seconds have now passed without a login, so the script spawns its own monsters, with
    // indexes from 100001.
    play(4);
    ASSERT_TRUE(holds("monsters.alive() == 5 and monsters.bossAlive()"));
    EXPECT_TRUE(holds("CCharaMgr:getInstance():GetChara(2, 100001):GetWorldPosX() == 1200"));

    EXPECT_TRUE(holds("monsters.onDamage(2, 100001, 12, 2001)"));
    // The return value says only that the target is a living or dead monster of ours; whether it
    // loses hit points depends on the skill.
    EXPECT_TRUE(holds("monsters.onDamage(2, 100001, 500, 3002)")) << "a monster's skill: ours, but no harm";
    // Type 0 is no monster, and index 5 was never spawned, so neither is claimed.
    EXPECT_TRUE(holds("not monsters.onDamage(0, 100001, 50, 2001) and not monsters.onDamage(2, 5, 50, 2001)"));
    EXPECT_TRUE(holds("monsters.alive() == 5 and monsters.killed() == 0"));
    // The first hit left 30 - 12 = 18, and the one of 500 took nothing, so 18 is just enough.
    EXPECT_TRUE(holds("monsters.onDamage(2, 100001, 18, 2001)")) << "30 hit points: 12 + 18";
    EXPECT_TRUE(holds("monsters.alive() == 4 and monsters.killed() == 1"));
    EXPECT_TRUE(holds("monsters.onDamage(2, 100001, 50, 2001) and monsters.killed() == 1")) << "the dead die once";
    EXPECT_EQ(joined("g_sent"), "") << "offline, nothing goes to the server";

    play(2);
    EXPECT_TRUE(holds("CCharaMgr:getInstance():GetChara(2, 100001) == nil")) << "faded out and deleted";
    // The newcomer gets the next index, 100006, after the five of the first spawn; the index of
    // the dead is not used again.
    play(7);
    EXPECT_TRUE(holds("monsters.alive() == 5 and CCharaMgr:getInstance():GetChara(2, 100006) ~= nil"))
        << "back at its spawn point as a new monster";

    // The boss is the fifth monster, and 300 takes all its hit points at once.
    EXPECT_TRUE(holds("monsters.onDamage(2, 100005, 300, 2001) and not monsters.bossAlive()"));
    EXPECT_EQ(joined("g_breaks"), "3700,900") << "the boss's death breaks the map where it fell";

    // Map 3 has no monsters of its own, and those of the old map are deleted, not only forgotten.
    run("monsters.onMapEntered(3)");
    EXPECT_TRUE(holds("monsters.alive() == 0 and CCharaMgr:getInstance():GetChara(2, 100002) == nil"));
}

TEST_F(DemoMonstersScriptTest, OnlineTheServerSpawnsAndDecidesAndOtherEventsPassOn)
{
    placePlayer(kRoleIndex, 200, 200);
    // The state is set before start(), so no local monsters appear and the map is reported to the
    // server instead.
    run("net.state = 'logged in' monsters.start() monsters.onMapEntered(1)");
    play(0.1f);
    EXPECT_EQ(joined("g_sent"), "enter 1") << "the server learns the map and sends its monsters";
    run("net.onWorld('spawn', 4, {kind = 1, x = 900, y = 600, hp = 30})"
        "net.onWorld('spawn', 9, {kind = 3, x = 1500, y = 900, hp = 300})"
        "net.onWorld('appear', 2, 10, 10) net.onWorld('moved', 2, 20, 20)");
    EXPECT_EQ(joined("g_passed"), "appear moved") << "events of others reach the handler before ours";
    EXPECT_TRUE(holds("monsters.alive() == 2 and monsters.bossAlive()"));

    // Amounts are cut to whole points and capped: 12.6 is sent as 12 and 20000 as 9999.
    EXPECT_TRUE(holds("monsters.onDamage(2, 4, 12.6, 2001)"));
    EXPECT_TRUE(holds("monsters.onDamage(2, 9, 20000, 2001)"));
    EXPECT_EQ(joined("g_sent"), "enter 1 hit 4 12 hit 9 9999") << "whole points the server takes";
    EXPECT_TRUE(holds("monsters.alive() == 2")) << "the server decides the hit points";
    run("net.onWorld('hp', 4, 0, 7) net.onWorld('died', 4, 7) net.onWorld('died', 9, 3)");
    EXPECT_TRUE(holds("monsters.alive() == 0 and monsters.killed() == 1")) << "the boss fell to another player";
    EXPECT_EQ(joined("g_breaks"), "1500,900");

    run("net.state = 'connection lost'");
    // Here the local monsters come within a tenth of a second, without the long wait for a login.
    play(0.1f);
    EXPECT_TRUE(holds("monsters.alive() == 5")) << "without the server the monsters are our own again";
}

TEST_F(DemoMonstersScriptTest, AMonsterThatSeesThePlayerChasesItAndBites)
{
    // The first monster spawns 240 pixels to the right, inside the sight of 300; the second is
    // over 1000 pixels away.
    placePlayer(kRoleIndex, 320, 320);
    run("net.state = 'logged in' monsters.start() monsters.onMapEntered(1)"
        "net.onWorld('spawn', 4, {kind = 1, x = 560, y = 330, hp = 30})"
        "net.onWorld('spawn', 5, {kind = 1, x = 1400, y = 900, hp = 30})");
    // A truce (the game's guide holds one) keeps even a near monster away.
    run("monsters.setTruce(true)");
    play(2);
    EXPECT_TRUE(takeHits().empty()) << "no monster attacks during a truce";
    EXPECT_TRUE(holds("CCharaMgr:getInstance():GetChara(2, 4):GetWorldPosX() > 400")) << "nor comes near";
    run("monsters.setTruce(false)");
    // Four seconds cover the walk into reach and a few bites, which the cooldown of 1000 ms in the
    // tree keeps about a second apart. Hence two to four below, not one a frame.
    play(4);
    const std::vector<HookCall> hits = takeHits();
    int bites = 0;
    for (const HookCall& call : hits) {
        // The recorded arguments hold the attacker's type and index first and the skill at
        // position 5, so this counts only bites by monster 4 on the player.
        if (int(call.args[0]) == kMonster && int64_t(call.args[1]) == 4 && int(call.args[5]) == kBite &&
            call.target() == CHARA_ID(15, kRoleIndex))
            ++bites;
        EXPECT_NE(int64_t(call.args[1]), 5) << "the far monster never attacks";
    }
    EXPECT_GE(bites, 2) << "it bit more than once, its cooldown apart";
    EXPECT_LE(bites, 4);
    EXPECT_TRUE(holds("math.abs(CCharaMgr:getInstance():GetChara(2, 4):GetWorldPosX() - 320) <= 70"))
        << "it came to the player and stopped in reach";
    EXPECT_TRUE(holds("CCharaMgr:getInstance():GetChara(2, 5):GetWorldPosX() == 1400")) << "out of sight it idles";

    // The player steps away: the monster follows, until another script deletes every character.
    moveTo(CCharaMgr::getInstance()->GetRole(), 560, 330);
    // The player is now 240 pixels or so from where the monster stopped: out of reach but still in
    // sight, so it has to walk again.
    play(0.5f);
    EXPECT_TRUE(holds("CCharaMgr:getInstance():GetChara(2, 4):isMoveing()"));
    // The script still lists its monsters although their characters are gone, so changing the map
    // has to cope with lookups that find nothing.
    run("CCharaMgr:getInstance():ClearAll(true)");
    // pcall keeps a script error from ending the run and stores its text, which the check below
    // prints when it fails.
    run("entered, why = pcall(monsters.onMapEntered, 3) why = tostring(why)");
    EXPECT_TRUE(holds("entered and monsters.alive() == 0")) << global("why");
}

} // namespace
