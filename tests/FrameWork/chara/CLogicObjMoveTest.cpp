/*
 * Checks movement in logical coordinates: turning a vector into a direction, walking a segment in
 * whole pixels, following paths, and deriving tile, draw order and node position from the result.
 * Move feeds the points of a path one by one into segments of the kind UpdateMoveVal sets up, and
 * MoveUpdate advances them by the elapsed time. A segment stores microseconds per pixel for each
 * axis, and accumulators carry the unused time from frame to frame. Changes of speed, position or
 * target in the middle of this are tested for what they keep and what they discard.
 */
#include "CharaFixture.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/chara/CLogicObj.h"

#include <cmath>
#include <limits>

namespace {

using charatest::kFrame;

class LogicObjMove : public CharaFixture {};

// Directions are numbered like a numeric keypad: 8 is up, 2 down, 4 left and 6 right, with the
// diagonals on 7, 9, 1 and 3, and -1 for no direction. With posType 1 y grows upwards, so the same
// dy gives the opposite vertical direction.
struct DirCase {
    int dx, dy, posType;
    CHARDIR expected;
};

TEST_F(LogicObjMove, CalcDirByOctantAndBoundary)
{
    // The sectors meet at 22.5 and 67.5 degrees, whose tangents are about 0.41421 and 2.41421. So
    // (10000, 4142) is still 6 while (10000, 4143) is 3, and (1000, 2414) is 3 while (1000, 2415)
    // is 2.
    const DirCase cases[] = {
        {0, 0, 0, -1},      {0, 5, 0, 2},        {0, -5, 0, 8},      {10, 0, 0, 6},     {-10, 0, 0, 4},
        {10, 4, 0, 6},      {10, 5, 0, 3},       {-10, -30, 0, 8},   {10, -5, 0, 9},    {-10, 5, 0, 1},
        {-10, -5, 0, 7},    {10000, 4142, 0, 6}, {10000, 4143, 0, 3}, {1000, 2414, 0, 3}, {1000, 2415, 0, 2},
        {-1000, -2415, 0, 8}, {0, 5, 1, 8},      {0, -5, 1, 2},      {10, 5, 1, 9},     {-10, -5, 1, 1},
        {10, 0, 1, 6},      {0, 0, 1, -1},       {0, 5, 2, 2},
    };
    CLogicObj* obj = spawn<CLogicObj>(0, 0);
    for (const DirCase& c : cases) {
        obj->SetPosType(c.posType);
        EXPECT_EQ(obj->CalcDir(c.dx, c.dy), c.expected) << c.dx << "," << c.dy << " posType " << c.posType;
    }
}

TEST_F(LogicObjMove, DirToPointTurnsAndKeepsDirectionOnItsOwnPosition)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    obj->DirToPoint(100, 50);
    EXPECT_EQ(obj->GetDir(), 8);
    EXPECT_FLOAT_EQ(obj->GetFaceAngle(), std::atan2(-50.0f, 0.0f));
    // The flag is cleared by hand so that a later turn would show. Pointing at the own position
    // gives a zero vector: the direction stays 8 and the flag stays clear, but the face angle is
    // recomputed as 0.
    obj->dirChanged = false;
    obj->DirToPoint(100, 100);
    EXPECT_EQ(obj->GetDir(), 8);
    EXPECT_FALSE(obj->dirChanged);
    EXPECT_EQ(obj->GetFaceAngle(), 0.0f);
}

TEST_F(LogicObjMove, DirPointsAreDistPixelsAwayWithoutAWalkTest)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    // On a diagonal each axis gets sqrt(10 * 10 / 2), about 7.07, so the point is 10 pixels away
    // in a straight line. Values that name no direction, 5 and -1, give (0, 0) and not the own
    // position.
    const float h = static_cast<float>(std::sqrt(10.0 * 10 * 0.5));
    const struct {
        CHARDIR dir;
        float x, y;
    } cases[] = {{1, 100 - h, 100 + h}, {2, 100, 110}, {3, 100 + h, 100 + h}, {4, 90, 100}, {6, 110, 100},
                 {7, 100 - h, 100 - h}, {8, 100, 90},  {9, 100 + h, 100 - h}, {5, 0, 0},    {-1, 0, 0}};
    for (const auto& c : cases) {
        const engine::Vec2 p = obj->GetDirPoint(c.dir, 10);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.dir;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.dir;
    }
    // The result is not clamped: 100 - 500 is returned as -400.
    EXPECT_EQ(obj->GetDirPoint(4, 500), engine::Vec2(-400, 100));
}

TEST_F(LogicObjMove, SegmentOf220PixelsAt220AdvancesByWholePixelsWithTheRemainderCarried)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    ASSERT_EQ(obj->UpdateMoveVal(320, 100, 220), 0);
    EXPECT_EQ(obj->moveTimeMs, 1000);
    // 1000000 us divided by 220 pixels is 4545.45, cut to 4545. After the first frame 33333 - 7 *
    // 4545 = 1518 us are left over; by the third frame the remainder has grown enough for an
    // eighth pixel.
    EXPECT_EQ(obj->usPerPixelX, 4545);
    EXPECT_EQ(obj->usPerPixelY, 0);

    // 33333 us per frame at 4545 us per pixel: 7, 7, 8, 7 ... pixels, exactly 220 after 30 frames.
    const struct {
        int frame, x;
        uint32_t acc;
    } expected[] = {{1, 107, 1518}, {2, 114, 3036}, {3, 122, 9}, {4, 129, 1527}, {29, 312, 3117}, {30, 320, 0}};
    int frame = 0;
    for (const auto& e : expected) {
        while (frame < e.frame) {
            obj->MoveUpdate(kFrame);
            ++frame;
        }
        EXPECT_EQ(obj->x, e.x) << "frame " << e.frame;
        EXPECT_EQ(obj->y, 100);
        // The accumulator is compared only while the segment runs, so the 0 listed for frame 30 is
        // not checked.
        if (e.frame < 30) {
            EXPECT_EQ(obj->accX, e.acc) << "frame " << e.frame;
        }
    }
    EXPECT_FALSE(obj->isMoveing());
    EXPECT_EQ(obj->targetX, 320);
}

// Both axes must land exactly on the target, even when one of them barely moves, as with 1 pixel
// in x against 600 in y. Checking the remaining distance every frame also catches an overshoot
// that is corrected later.
TEST_F(LogicObjMove, SegmentsEndExactlyOnTheirTargetWhateverTheFrameRate)
{
    const struct {
        int fromX, fromY, toX, toY, speed;
        float dt;
    } cases[] = {
        {100, 100, 400, 500, 250, kFrame},  {400, 500, 100, 100, 250, kFrame}, {300, 300, 301, 900, 220, kFrame},
        {600, 100, 50, 120, 500, 1.0f / 60}, {50, 50, 1000, 800, 10000, 0.1f}, {200, 200, 200, 10, 220, 0.25f},
    };
    for (const auto& c : cases) {
        CLogicObj* obj = spawn<CLogicObj>(c.fromX, c.fromY);
        obj->UpdateMoveVal(c.toX, c.toY, c.speed);
        int lastX = obj->x, lastY = obj->y;
        int frames = 0;
        while (obj->isMoveing() && frames < 100000) {
            obj->MoveUpdate(c.dt);
            // Never past the target on either axis.
            EXPECT_LE(std::abs(c.toX - obj->x), std::abs(c.toX - lastX));
            EXPECT_LE(std::abs(c.toY - obj->y), std::abs(c.toY - lastY));
            lastX = obj->x;
            lastY = obj->y;
            ++frames;
        }
        EXPECT_EQ(obj->x, c.toX);
        EXPECT_EQ(obj->y, c.toY);
        const double seconds = std::hypot(c.toX - c.fromX, c.toY - c.fromY) / c.speed;
        // Arrival shows only at the end of a frame, so the total may be off by up to one frame.
        // For 1210 pixels at 10000 per second the ideal is 0.121 s, and two frames of 0.1 s are
        // counted.
        EXPECT_NEAR(frames * c.dt, seconds, c.dt + 1e-3) << c.toX << "," << c.toY;
    }
}

TEST_F(LogicObjMove, MovingLeftStepsWithTheSignOfTheMotion)
{
    CLogicObj* obj = spawn<CLogicObj>(320, 100);
    obj->UpdateMoveVal(100, 100, 220);
    // The sign of the motion sits in the microseconds per pixel, while the time accumulator is
    // unsigned. One frame still covers 7 pixels, from 320 to 313.
    EXPECT_EQ(obj->usPerPixelX, -4545);
    obj->MoveUpdate(kFrame);
    EXPECT_EQ(obj->x, 313);
}

TEST_F(LogicObjMove, SpeedFactorAppliesFromTheNextSegment)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    // Setting the factor alone starts nothing. The next segment covers 440 pixels at 2 x 220 per
    // second: 1000 ms and 1000000 / 440 = 2272 us per pixel. GetMoveSpeed keeps reporting the
    // plain 220.
    obj->SetMoveSpeedAdd(2.0f);
    EXPECT_EQ(obj->usPerPixelX, 0);
    obj->UpdateMoveVal(540, 100, 220);
    EXPECT_EQ(obj->moveTimeMs, 1000);
    EXPECT_EQ(obj->usPerPixelX, 2272);
    // 330 pixels at 1.5 x 220: the single-precision divisor 0.33f is just above 0.33.
    obj->SetMoveSpeedAdd(1.5f);
    obj->UpdateMoveVal(430, 100, 220);
    EXPECT_EQ(obj->moveTimeMs, 999);
    EXPECT_EQ(obj->GetMoveSpeed(), 220);
}

TEST_F(LogicObjMove, ZeroSpeedsAndBackwardTimeAreHarmless)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    // A zero speed factor: an endless segment instead of a division by zero.
    obj->SetMoveSpeedAdd(0.0f);
    EXPECT_EQ(obj->UpdateMoveVal(200, 100, 220), 0);
    EXPECT_EQ(obj->moveTimeMs, std::numeric_limits<int32_t>::max());
    obj->SetMoveSpeedAdd(1.0f);
    obj->UpdateMoveVal(200, 100, 220);
    // A negative step must leave the accumulator at 0. If it were stored in the unsigned field it
    // would wrap to a huge value, and the next frame would not give the ordinary 7 pixels.
    obj->MoveUpdate(-kFrame);
    EXPECT_EQ(obj->x, 100);
    EXPECT_EQ(obj->accX, 0u);
    obj->MoveUpdate(kFrame);
    EXPECT_EQ(obj->x, 107);
}

TEST_F(LogicObjMove, MovingToTheOwnPositionStopsAndDiscardsThePath)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    obj->Move({{200, 100}, {300, 100}});
    ASSERT_TRUE(obj->isMoveing());
    obj->SetPos(150, 150, false);
    // UpdateMoveVal returns 1 when the target is the own position and 0 when a segment starts.
    // Move reports the other way round: 1 for a started path, 0 for none.
    EXPECT_EQ(obj->UpdateMoveVal(150, 150, 220), 1);
    EXPECT_FALSE(obj->isMoveing());
    EXPECT_EQ(obj->remainingPathPoints(), 0u);
    EXPECT_EQ(obj->targetX, 150);
}

TEST_F(LogicObjMove, PathsAreFollowedPointByPoint)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    EXPECT_EQ(obj->Move({}), 0);
    EXPECT_EQ(obj->Move({{200, 100}, {200, 300}, {50, 300}}), 1);
    // The first point has already become the current segment, so only two of the three remain.
    EXPECT_EQ(obj->remainingPathPoints(), 2u);
    EXPECT_EQ(obj->GetDir(), 6);

    std::vector<engine::Vec2> corners;
    int frames = 0;
    while (obj->isMoveing() && frames++ < 1000) {
        // The target is read before the step because arriving at a corner may already aim at the
        // next point.
        const int tx = obj->targetX, ty = obj->targetY;
        obj->MoveUpdate(kFrame);
        if (obj->x == tx && obj->y == ty)
            corners.emplace_back(float(obj->x), float(obj->y));
    }
    EXPECT_EQ(corners, (std::vector<engine::Vec2>{{200, 100}, {200, 300}, {50, 300}}));
    EXPECT_EQ(obj->GetDir(), 4);

    // A path starting on the own position stops at once.
    EXPECT_EQ(obj->Move({{50, 300}, {400, 400}}), 0);
    EXPECT_FALSE(obj->isMoveing());
}

TEST_F(LogicObjMove, SetMoveSpeedReaimsTheSegmentAndZeroStops)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    obj->Move({{540, 100}});
    // A negative speed is ignored and the old value kept. 440 restarts the segment from the
    // current position, so 440 pixels take 1000 ms. Zero only stops the character and leaves the
    // stored speed at 440.
    obj->SetMoveSpeed(-5);
    EXPECT_EQ(obj->GetMoveSpeed(), 220);
    obj->SetMoveSpeed(440);
    EXPECT_EQ(obj->GetMoveSpeed(), 440);
    EXPECT_EQ(obj->moveTimeMs, 1000);
    EXPECT_EQ(obj->usPerPixelX, 2272);
    obj->SetMoveSpeed(0);
    EXPECT_FALSE(obj->isMoveing());
    EXPECT_EQ(obj->GetMoveSpeed(), 440);
}

TEST_F(LogicObjMove, SetMoveSpeedLeavesAStandingCharacterStanding)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 100);
    obj->Move({{200, 100}});
    charatest::runUntilStopped(*obj);
    // The finished segment's target, (200, 100), is now far from the character. Changing the speed
    // must not re-aim at it, or the character would walk back.
    obj->SetPos(500, 500, false);
    obj->SetMoveSpeed(300);
    EXPECT_FALSE(obj->isMoveing());
    obj->MoveUpdate(kFrame);
    EXPECT_EQ(obj->GetPos(), engine::Vec2(500, 500));
}

TEST_F(LogicObjMove, TileChangesRecordThePreviousTile)
{
    CLogicObj* obj = spawn<CLogicObj>(charatest::centre(3), charatest::centre(4));
    EXPECT_EQ(obj->GetTilePos(), engine::Vec2(3, 4));
    EXPECT_EQ(obj->prevTileCol, -1);
    obj->MoveUpdate(kFrame);
    EXPECT_FALSE(obj->posDirty);
    // Walking from column 3 to column 5 crosses column 4, so the previous column is the last one
    // crossed and not the one where the walk began.
    obj->Move({{float(charatest::centre(5)), float(charatest::centre(4))}});
    charatest::runUntilStopped(*obj);
    EXPECT_EQ(obj->tileCol, 5);
    EXPECT_EQ(obj->prevTileCol, 4);
    // SetTilePos places the character at the tile number times 32: 7 * 32 = 224 and 8 * 32 = 256.
    obj->SetTilePos(7, 8);
    EXPECT_EQ(obj->GetPos(), engine::Vec2(224, 256));
    EXPECT_EQ(obj->prevTileCol, 5);
    EXPECT_EQ(obj->tileRow, 8);
}

TEST_F(LogicObjMove, ZOrderFollowsYUnlessSetByTheScripts)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 240);
    obj->MoveUpdate(kFrame);
    EXPECT_EQ(obj->getLocalZOrder(), 240);
    // The custom order takes effect at once and then holds, so the later y of 300 no longer
    // changes it.
    obj->SetCustomerZorder(7);
    EXPECT_EQ(obj->getLocalZOrder(), 7);
    obj->SetPos(100, 300, true);
    obj->MoveUpdate(kFrame);
    EXPECT_EQ(obj->getLocalZOrder(), 7);
}

TEST_F(LogicObjMove, RenderPositionThroughTheCameraOrDirect)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 240);
    const engine::Vec2 screen = CCamera::instance()->convertWorldToScreen(100, 240);
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // The camera's screen y counts from the top, the node's from the bottom, hence the subtraction
    // from the visible height.
    EXPECT_EQ(obj->getPosition(), engine::Vec2(screen.x, height - screen.y));
    obj->SetPosType(1);
    obj->UpdateRenderPos();
    EXPECT_EQ(obj->getPosition(), engine::Vec2(100, 240));
}

TEST_F(LogicObjMove, ShakeOffsetsThePlacedNodeOnly)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 240);
    obj->SetPosType(1);
    obj->SetShake(1.0f, 8, 0);
    bool moved = false;
    // A single frame's offset may be zero, so movement is collected over ten frames, a third of
    // the one-second shake. The logical position must stay put, or the shake would displace the
    // character for good.
    for (int i = 0; i < 10; ++i) {
        obj->MoveUpdate(kFrame);
        const engine::Vec2 p = obj->getPosition();
        EXPECT_EQ(p, engine::Vec2(float(100 + obj->shakeOffsetX), float(240 + obj->shakeOffsetY)));
        moved = moved || p != engine::Vec2(100, 240);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(obj->GetPos(), engine::Vec2(100, 240));
}

TEST_F(LogicObjMove, CountedAsObjectTypeFourWhileAlive)
{
    // The count is compared with its value before the test, since other objects of this type may
    // be alive. The object is created with new and released by hand so that its destruction falls
    // between the two counts.
    const size_t before = engine::Ref::liveObjectCount(CLogicObj::kObjectType);
    auto* obj = new CLogicObj();
    EXPECT_EQ(engine::Ref::liveObjectCount(CLogicObj::kObjectType), before + 1);
    obj->release();
    EXPECT_EQ(engine::Ref::liveObjectCount(CLogicObj::kObjectType), before);
}

TEST_F(LogicObjMove, InitRestoresTheDefaults)
{
    CLogicObj* obj = spawn<CLogicObj>(100, 240);
    // Movement, speed, draw order and road handler are changed first, so their checks show that
    // Init really resets them. -1000 stands for no custom draw order and -1 for no handler.
    obj->Move({{300, 300}});
    obj->SetMoveSpeed(400);
    obj->SetCustomerZorder(3);
    obj->RegistScriptRoadFunc(5);
    obj->Init();
    EXPECT_EQ(obj->GetPos(), engine::Vec2(0, 0));
    EXPECT_FALSE(obj->isMoveing());
    EXPECT_EQ(obj->GetMoveSpeed(), 220);
    EXPECT_EQ(obj->GetDir(), 2);
    EXPECT_FLOAT_EQ(obj->GetFaceAngle(), 1.5f);
    EXPECT_EQ(obj->customZOrder, -1000);
    EXPECT_EQ(obj->roadHandler, -1);
    EXPECT_EQ(obj->prevTileCol, -1);
    EXPECT_TRUE(obj->posDirty);
    EXPECT_EQ(obj->remainingPathPoints(), 0u);
}

} // namespace
