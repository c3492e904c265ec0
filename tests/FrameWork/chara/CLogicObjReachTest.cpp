#include "CharaFixture.h"

#include "FrameWork/chara/CLogicObj.h"

#include <cmath>

namespace {

using charatest::centre;

// A 40 x 30 map with a wall along column 12 (rows 0 to 29).
std::vector<std::string> mapWithWall()
{
    std::vector<std::string> rows = charatest::openMap();
    for (std::string& row : rows)
        row[12] = '#';
    return rows;
}

engine::Vec2 straightPoint(int x0, int y0, int x1, int y1)
{
    return CGameMap::instance()->getStraightPoint(x0, y0, x1, y1, 0, 0, false, false);
}

class LogicObjReach : public CharaFixture {};

TEST_F(LogicObjReach, PullsStopThirtyTwoPixelsFromThePullerAndPushesStopAtWalls)
{
    charatest::loadGrid(mapWithWall());
    CLogicObj* obj = spawn<CLogicObj>(120, 100);
    // 20 pixels from the attacker, pulled by 50: pushed out to 32 pixels instead of passing it.
    EXPECT_EQ(obj->GetHitBackPoint(100, 100, -50), engine::Vec2(132, 100));
    // 100 pixels away: pulled the whole 50 toward the attacker.
    obj->SetPos(200, 100, true);
    EXPECT_EQ(obj->GetHitBackPoint(100, 100, -50), straightPoint(200, 100, 150, 100));
    EXPECT_EQ(obj->GetHitBackPoint(100, 100, -20), engine::Vec2(180, 100));
    // Pushed toward the wall at x 384: the push ends in the last free tile before it.
    obj->SetPos(350, 100, true);
    const engine::Vec2 pushed = obj->GetHitBackPoint(300, 100, 100);
    EXPECT_EQ(pushed, straightPoint(350, 100, 450, 100));
    EXPECT_LT(pushed.x, 384);
    EXPECT_GE(pushed.x, 350);
}

TEST_F(LogicObjReach, HitBackWithAGivenAngleKeepsThePullRule)
{
    CLogicObj* obj = spawn<CLogicObj>(120, 100);
    // The angle points down; the pull distance still comes from the attacker 20 pixels away.
    EXPECT_EQ(obj->GetHitBackPointWithAngle(100, 100, -50, float(M_PI / 2)), engine::Vec2(120, 112));
    EXPECT_EQ(obj->GetHitBackPointWithAngle(100, 100, 20, 0.0f), engine::Vec2(140, 100));
}

TEST_F(LogicObjReach, JumpsCover200PixelsTowardThePointOrStopBeforeAWall)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    EXPECT_EQ(obj->getJumpPos(150, 100), engine::Vec2(300, 100));
    EXPECT_EQ(obj->jump(150, 100, 400, true), 200);
    EXPECT_TRUE(obj->jumping);
    EXPECT_EQ(obj->targetX, 300);
    EXPECT_EQ(obj->GetDir(), 6);
    // 200 pixels at 0.4f pixels per millisecond (just above 0.4).
    EXPECT_EQ(obj->moveTimeMs, 499);

    // A free landing tile behind a wall is reached: the jump goes over it.
    charatest::loadGrid(mapWithWall());
    CLogicObj* over = spawn<CLogicObj>(300, 100);
    EXPECT_EQ(over->getJumpPos(350, 100), engine::Vec2(500, 100));

    // A blocked landing tile: the jump ends where the straight walk stops, before the wall.
    std::vector<std::string> rows = mapWithWall();
    rows[3][15] = '#';
    charatest::loadGrid(rows);
    CLogicObj* blocked = spawn<CLogicObj>(300, 100);
    const engine::Vec2 landing = blocked->getJumpPos(350, 100);
    EXPECT_EQ(landing, straightPoint(300, 100, 500, 100));
    EXPECT_LT(landing.x, 384);
    EXPECT_EQ(landing.y, 100);
    EXPECT_EQ(blocked->jump(350, 100, 400, true), int(landing.x) - 300);
    // Without the range limit the jump goes where it is told.
    EXPECT_EQ(blocked->jump(330, 140, 400, false), 50);
    EXPECT_EQ(blocked->targetY, 140);
}

TEST_F(LogicObjReach, AJumpDropsThePathAndEndsWithoutAStop)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    obj->Move({{600, 100}, {600, 300}});
    // A stop would release the reserved tile.
    obj->GetBestWalkPoint({20, 20}, 1, false);
    obj->jump(150, 100, 400, true);
    EXPECT_EQ(obj->remainingPathPoints(), 0u);
    charatest::runUntilStopped(*obj);
    EXPECT_EQ(obj->GetPos(), engine::Vec2(300, 100));
    EXPECT_TRUE(obj->jumping);
    EXPECT_EQ(CCharaGridMgr::Instance()->GetUseBlockValueCR(20, 20), 25);
}

TEST_F(LogicObjReach, FacePointsAlongTheFacingAngle)
{
    charatest::loadGrid(mapWithWall());
    CLogicObj* obj = spawn<CLogicObj>(300, 100);
    obj->DirToPoint(400, 100);
    EXPECT_EQ(obj->GetFacePoint(50, false), engine::Vec2(350, 100));
    EXPECT_EQ(obj->GetFacePoint(50, true), engine::Vec2(350, 100));
    // The tile of (400, 100) is in the wall: the straight walk stops before it.
    EXPECT_EQ(obj->GetFacePoint(100, false), engine::Vec2(400, 100));
    EXPECT_EQ(obj->GetFacePoint(100, true), straightPoint(300, 100, 400, 100));
    obj->DirToPoint(300, 200);
    EXPECT_EQ(obj->GetFacePoint(30, false), engine::Vec2(300, 130));
}

TEST(JumpRealPoint, IsDistPixelsTowardTheTarget)
{
    EXPECT_EQ(getJumpRealPoint({0, 0}, {10, 0}, 200), engine::Vec2(200, 0));
    const engine::Vec2 p = getJumpRealPoint({100, 100}, {130, 140}, 50);
    EXPECT_NEAR(p.x, 130, 1e-4);
    EXPECT_NEAR(p.y, 140, 1e-4);
    EXPECT_EQ(getJumpRealPoint({5, 5}, {5, 5}, 10), engine::Vec2(15, 5));
}

} // namespace
