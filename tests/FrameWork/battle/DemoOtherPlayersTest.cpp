// The demo game's other players (demo/package/assets/script/demo/game/others.lua): the server's
// world events become characters of type 1 on the map, and never touch the player's own.

#include "SkillHitFixture.h"

#include "FrameWork/chara/CCharaMgr.h"
#include "engine/resources/FileUtils.h"

#include <gtest/gtest.h>

namespace {

constexpr int kOtherPlayer = 1;

// Feeds world events straight into others.onWorld through the script VM, with no server or
// connection. Results are read back from the character manager and from the script's own count.
class DemoOtherPlayersTest : public SkillHitFixture {
protected:
    void SetUp() override
    {
        SkillHitFixture::SetUp();
        ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(std::string(GC_SOURCE_DIR) + "/demo/package"));
        // Clearing package.loaded makes require run both scripts again instead of returning cached
        // tables. The results go into globals because every later run() is a separate chunk that
        // could not see locals.
        run(R"(
            for _, name in ipairs({"others", "player"}) do package.loaded["assets.script.demo.game." .. name] = nil end
            others = require("assets.script.demo.game.others")
            player = require("assets.script.demo.game.player")
        )");
    }
    static CChara* other(int64_t id) { return CCharaMgr::getInstance()->GetChara(kOtherPlayer, id); }
};

TEST_F(DemoOtherPlayersTest, AnotherPlayerAppearsWalksToItsReportedPointAndGoes)
{
    run("player.create(320, 320) others.onWorld('appear', 42, 640, 320, 'guest')");
    ASSERT_NE(other(42), nullptr);
    EXPECT_EQ(other(42)->GetWorldPosX(), 640);
    EXPECT_EQ(run("return others.count()"), 1);

    run("others.onWorld('moved', 42, 800, 320)");
    EXPECT_TRUE(other(42)->isMoveing()) << "it walks there by path search";

    // No frame has run since the move order, so the character is removed while it is still
    // walking.
    run("others.onWorld('gone', 42)");
    EXPECT_EQ(other(42), nullptr);
    EXPECT_EQ(run("return others.count()"), 0);
}

TEST_F(DemoOtherPlayersTest, AnIdThatIsThePlayersOwnLeavesThePlayerAlone)
{
    // The manager answers type 1 with the player's own index by the player's character.
    run("player.create(320, 320) player.named(3) others.onWorld('appear', 3, 900, 900) "
        "others.onWorld('moved', 3, 900, 900)");
    CChara* role = CCharaMgr::getInstance()->GetRole();
    ASSERT_NE(role, nullptr);
    // Had either event reached the player, x would be 900 or a walk would have begun.
    EXPECT_EQ(role->GetWorldPosX(), 320);
    EXPECT_FALSE(role->isMoveing());
    EXPECT_EQ(run("return others.count()"), 0);
}

TEST_F(DemoOtherPlayersTest, ANewMapForgetsTheOthersOfTheLastAndOtherEventsAreNotTheirs)
{
    run("player.create(320, 320) others.onWorld('appear', 5, 400, 400) others.onWorld('appear', 6, 500, 400)");
    EXPECT_EQ(run("return others.count()"), 2);
    // "and 1 or 0" turns a false or nil result into a number that run() can return; 0 means the
    // event was not taken.
    EXPECT_EQ(run("return others.onWorld('spawn', 9, {}) and 1 or 0"), 0);
    run("others.clear()");
    EXPECT_EQ(other(5), nullptr);
    EXPECT_EQ(other(6), nullptr);
}

} // namespace
