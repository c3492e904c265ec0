/*
 * Walks characters about in a test world and checks which road and position notifications reach
 * the Lua handlers, and when. Each handler appends a piece of text to the Lua global `log`; a test
 * gives an order, moves the clock or the character on, and compares the text gathered since its
 * last look, so a missing, extra or misplaced call shows up alike. Road requests are throttled
 * against the clock of `world`, while position reports come from the character's own steps and
 * depend on its send flags.
 */
#include "CharaFixture.h"
#include "FrameWork/FW_FrameWork/ScriptFixture.h"

#include "FrameWork/chara/CBaseChara.h"

namespace {

using charatest::centre;

// Script handlers that write every notification into the global text `log`.
class LogicObjNotify : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // The literals join into one chunk with no separator between the statements. Lua needs
        // none here, because the closing quote or bracket already ends the statement before the
        // next name.
        run("log = ''"
            "road = CLuaFunction:create(function(c, r, tc, tr) log = log .. 'road ' .. c .. ' ' .. r .. ' ' .. tc .. ' ' .. tr .. ';' end)"
            "dest = CLuaFunction:create(function(x, y) log = log .. 'dest ' .. x .. ' ' .. y .. ';' end)");
        roadHandler = run("return road");
        destHandler = run("return dest");
    }

    CBaseChara* spawnListened(int x, int y)
    {
        CBaseChara* c = world.spawn(x, y);
        c->RegistScriptRoadFunc(roadHandler);
        c->RegistScriptDestFunc(destHandler);
        // Without this flag a plain walk reports no positions, as the second case of
        // PositionReportsFollowTheSendFlags shows.
        c->SetMoveShouldSend(true);
        return c;
    }

    // The log since the last call.
    std::string takeLog()
    {
        std::string text = global("log");
        run("log = ''");
        return text;
    }

    CharaWorld world;
    int roadHandler = -1;
    int destHandler = -1;
};

TEST_F(LogicObjNotify, DestinationRequestsAreThrottledAndRepeatsDropped)
{
    CBaseChara* c = spawnListened(centre(3), centre(3));
    c->sendMsg11006({10, 3}, 500);
    EXPECT_EQ(takeLog(), "road 3 3 10 3;");

    // The interval runs from the request sent at 0 ms. The one made at 200 is still held back at
    // 450 and has gone out by 510, just after the 500 ms are over.
    world.advance(200);
    c->sendMsg11006({12, 3}, 500);
    EXPECT_TRUE(c->roadScheduled);
    world.advance(250);
    EXPECT_EQ(takeLog(), "");
    world.advance(60);
    EXPECT_EQ(takeLog(), "road 3 3 12 3;");
    EXPECT_FALSE(c->roadScheduled);

    // The same tile as the last request is dropped, however late.
    world.advance(2000);
    c->sendMsg11006({12, 3}, 500);
    world.advance(600);
    EXPECT_EQ(takeLog(), "");
    // Long after the last one, a new tile goes at once.
    c->sendMsg11006({13, 3}, 500);
    EXPECT_EQ(takeLog(), "road 3 3 13 3;");
}

TEST_F(LogicObjNotify, ALaterRequestReplacesTheDeferredOne)
{
    CBaseChara* c = spawnListened(centre(3), centre(3));
    c->sendMsg11006({10, 3}, 500);
    takeLog();
    world.advance(100);
    c->sendMsg11006({11, 3}, 500);
    world.advance(100);
    c->sendMsg11006({12, 3}, 500);
    // The clock goes to 450 and then 510. Delivery by 510 shows that replacing the target at 100
    // and 200 did not restart the wait, which would have lasted until 600 or 700.
    world.advance(250);
    EXPECT_EQ(takeLog(), "");
    world.advance(60);
    EXPECT_EQ(takeLog(), "road 3 3 12 3;");
    world.advance(1000);
    EXPECT_EQ(takeLog(), "");
}

TEST_F(LogicObjNotify, NoDelayDeliversTheDeferredRequestAtOnce)
{
    CBaseChara* c = spawnListened(centre(3), centre(3));
    // With nothing deferred the call has no effect.
    c->sendMsg11006NoDelay();
    EXPECT_EQ(takeLog(), "");
    c->sendMsg11006({10, 3}, 500);
    c->sendMsg11006({11, 3}, 500);
    EXPECT_EQ(takeLog(), "road 3 3 10 3;");
    c->sendMsg11006NoDelay();
    EXPECT_EQ(takeLog(), "road 3 3 11 3;");
    // The early delivery also takes the request off the schedule, so it is not sent a second time
    // when its time comes.
    world.advance(1000);
    EXPECT_EQ(takeLog(), "");
}

TEST_F(LogicObjNotify, PathOrdersReportTheirLastTileAndAStopOnTheWayReportsWhereItStopped)
{
    CBaseChara* c = spawnListened(centre(2), centre(2));
    ASSERT_TRUE(c->RunAStarToPos(centre(8), centre(2), false));
    EXPECT_EQ(takeLog(), "road 2 2 8 2;");
    // Walking reports each new tile's pixel position; stopping on the way reports the stop tile
    // (after the 100 ms interval).
    for (int i = 0; i < 5; ++i)
        c->MoveUpdate(charatest::kFrame);
    EXPECT_EQ(takeLog(), "dest 102 80;");
    world.advance(10);
    c->Stop();
    EXPECT_EQ(takeLog(), "");
    world.advance(100);
    EXPECT_EQ(takeLog(), "road 3 2 3 2;");
}

TEST_F(LogicObjNotify, ArrivingAtTheDestinationRepeatsNothing)
{
    CBaseChara* c = spawnListened(centre(2), centre(2));
    c->RunAStarToPos(centre(4), centre(2), false);
    charatest::runUntilStopped(*c);
    world.advance(1000);
    // Tiles are 32 pixels wide, so the reports come from the first steps past x 96 and x 128. The
    // final stop at 144 is still in tile 4 and adds no position, and its tile was already sent as
    // the road's target.
    EXPECT_EQ(takeLog(), "road 2 2 4 2;dest 102 80;dest 131 80;");
    EXPECT_FALSE(c->roadPending);
}

TEST_F(LogicObjNotify, PositionReportsFollowTheSendFlags)
{
    // The walk from x 60 to 70 crosses the tile border at 64: 67 is the first step beyond it and
    // 70 is the stop.
    const struct {
        bool shouldSend, actionMoving, actionMoveSend;
        const char* expected;
    } cases[] = {
        {true, false, false, "dest 67 48;"},
        {false, false, false, ""},
        {true, true, false, "dest 70 48;"}, // only the stop of the move-to action reports
        {true, true, true, "dest 67 48;dest 70 48;"},
    };
    for (const auto& k : cases) {
        CBaseChara* c = spawnListened(60, 48);
        c->SetMoveShouldSend(k.shouldSend);
        c->UpdateMoveVal(70, 48, 220);
        c->actionMoving = k.actionMoving;
        c->actionMoveSend = k.actionMoveSend;
        charatest::runUntilStopped(*c);
        EXPECT_EQ(takeLog(), k.expected) << k.shouldSend << k.actionMoving << k.actionMoveSend;
        EXPECT_FALSE(c->actionMoving);
    }
}

TEST_F(LogicObjNotify, NoHandlersNoCalls)
{
    CBaseChara* c = world.spawn(centre(2), centre(2));
    c->SetMoveShouldSend(true);
    c->RunAStarToPos(centre(6), centre(2), false);
    charatest::runUntilStopped(*c);
    world.advance(1000);
    EXPECT_EQ(takeLog(), "");
    // The last requested tile is remembered even when no handler is there to be told.
    EXPECT_EQ(c->lastRoadCol, 6);
}

} // namespace
