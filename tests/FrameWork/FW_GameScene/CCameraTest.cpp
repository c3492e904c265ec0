/*
 * Checks a camera that turns focus points into a view position, against a world object that
 * records the calls and positions it receives. The tests put the view at a known left-top with
 * placeAt, then give the camera a focus, scale, glide, target or pause and read back the view or
 * the recorded calls. At scale 1 the view is 960 by 540 pixels, so a focus point lies 480 right of
 * and 270 below the left-top. Anything timed advances through update.
 */
#include "FrameWork/FW_GameScene/CCamera.h"

#include "CameraTestWorld.h"
#include "FrameWork/chara/CBaseChara.h"
#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testcamera::RecordingWorld;

class CameraTest : public testing::Test {
protected:
    void SetUp() override { camera.setWorld(&world); }

    // Jumps (more than 300 pixels, from the far corner) so the view's left-top is exactly (left, top).
    void placeAt(int left, int top)
    {
        // The view is kept inside the map, so a sum above 1000 starts from (0, 0), at least 707
        // pixels away, and a smaller sum starts from the bottom-right corner. Either way focusLT
        // is past the smoothing limit.
        const int corner = left + top > 1000 ? -100000 : 100000;
        camera.focus(corner, corner);
        camera.focusLT(left, top);
    }
    engine::Vec2 leftTop() const { return camera.getViewLeftTopPos(); }

    // Declared before the camera so that it is destroyed after it: the camera holds the pointer
    // given in SetUp.
    RecordingWorld world;
    CCamera camera;
};

TEST_F(CameraTest, SmallMovesAreSmoothedAndJumpsTakenAtOnce)
{
    placeAt(1520, 1230);
    EXPECT_EQ(leftTop(), engine::Vec2(1520, 1230));
    struct Case {
        int dx, dy;
        engine::Vec2 expected;
    };
    // A gap of 200 moves by 12 %, 24 pixels. Exactly 300 is still smoothed (36) while 301 jumps.
    // The diagonal 212, 212 is 299.8 long, so it moves by 25.44, cut to 25, on both axes.
    for (const Case& c : {Case{200, 0, {1544, 1230}}, Case{-200, 0, {1496, 1230}}, Case{0, 300, {1520, 1266}},
                          Case{212, 212, {1545, 1255}}, Case{400, 0, {1920, 1230}}, Case{0, -301, {1520, 929}}}) {
        placeAt(1520, 1230);
        camera.focus(1520 + 480 + c.dx, 1230 + 270 + c.dy);
        EXPECT_EQ(leftTop(), c.expected) << c.dx << "," << c.dy;
    }
}

// 12 % of the gap, truncated: short of the goal by up to 8 pixels the view stays; past it, every
// call moves at least a pixel back.
TEST_F(CameraTest, SmoothingStopsShortFromOneSideOnly)
{
    // The gap of 10 gives 1511.2, cut to 1511; the gap of 9 gives 1512.08, cut to 1512; the gap of
    // 8 adds 0.96, which truncation removes for good.
    placeAt(1510, 1230);
    for (int i = 0; i < 100; ++i)
        camera.focus(1520 + 480, 1230 + 270);
    EXPECT_EQ(leftTop(), engine::Vec2(1512, 1230));

    // From above, truncation helps: 1521 - 0.12 is 1520.88, cut to 1520, so the goal is reached.
    placeAt(1530, 1230);
    for (int i = 0; i < 100; ++i)
        camera.focus(1520 + 480, 1230 + 270);
    EXPECT_EQ(leftTop(), engine::Vec2(1520, 1230));
}

TEST_F(CameraTest, TheViewStaysInsideTheMap)
{
    struct Case {
        int mapWidth, mapHeight, x, y;
        engine::Vec2 expected;
    };
    // Centre 3990 asks for left 3510, held at 4000 - 960 = 3040. A map smaller than the view on an
    // axis pins that axis to 0. Successive results lie over 300 pixels apart, so no case is
    // smoothed.
    for (const Case& c : {Case{4000, 3000, 3990, 2990, {3040, 2460}}, Case{4000, 3000, -500, -500, {0, 0}},
                          Case{500, 3000, 2000, 2000, {0, 1730}}, Case{500, 300, 2000, 2000, {0, 0}}}) {
        world.width = c.mapWidth;
        world.height = c.mapHeight;
        camera.focus(c.x, c.y);
        EXPECT_EQ(leftTop(), c.expected) << c.mapWidth << "x" << c.mapHeight << " at " << c.x << "," << c.y;
    }
}

TEST_F(CameraTest, FocusPlacesThePictureAndPreloads)
{
    placeAt(1520, 1230);
    world.calls.clear();
    world.focusPoints.clear();
    camera.focus(1520 + 480, 1230 + 270);
    EXPECT_EQ(world.calls, std::vector<std::string>{"loadTile 5,4"});
    EXPECT_EQ(world.focusPoints, std::vector<std::string>{"2000,1500"});
    // Pieces are 256 pixels wide, so (1520, 1230) falls in piece (5, 4) with the remainders 240
    // and 206: the picture is placed at (-240, 206).
    EXPECT_EQ(world.mapPos, engine::Vec2(-(1520 % 256), 1230 % 256));
    world.tileMap = true;
    camera.configMapPos();
    // With a tile map the whole left-top is passed on, not the remainder within a piece.
    EXPECT_EQ(world.mapPos, engine::Vec2(1520, 1230));
}

TEST_F(CameraTest, ScalingKeepsTheTopLeftCornerWhereTheMapAllows)
{
    placeAt(1520, 1230);
    camera.scaleMap(2);
    EXPECT_EQ(world.appliedScale, 2);
    EXPECT_EQ(camera.getScaleSize(), engine::Size(480, 270));
    EXPECT_EQ(leftTop(), engine::Vec2(1520, 1230));
    // The scaled view is 480 by 270, so its centre is the left-top plus (240, 135).
    EXPECT_EQ(camera.getViewCenterPos(), engine::Vec2(1760, 1365));
    // Zoomed in, the picture is drawn about the window's centre.
    EXPECT_EQ(world.mapPos, engine::Vec2(-(1520 % 256) + 240, (1230 % 256) - 135));

    placeAt(3040, 2460);
    camera.scaleMapCustom(0.5f);
    // The effective scale is the product of both factors: 2 * 0.5 = 1, and after scaleMap(1) it is
    // 0.5.
    EXPECT_FLOAT_EQ(camera.getScale(), 1.0f);
    camera.scaleMap(1);
    EXPECT_FLOAT_EQ(camera.getScale(), 0.5f);
    EXPECT_EQ(camera.getScaleSize(), engine::Size(1920, 1080));
    // The view has grown to 1920 by 1080, so the old corner no longer fits and is pulled back to
    // 4000 - 1920 and 3000 - 1080.
    EXPECT_EQ(leftTop(), engine::Vec2(2080, 1920));
}

TEST_F(CameraTest, AScaleThatIsNotPositiveIsNotApplied)
{
    placeAt(100, 100);
    camera.scaleMap(0);
    EXPECT_FLOAT_EQ(camera.getScale(), 1.0f);
    camera.scaleMapCustom(-2);
    EXPECT_FLOAT_EQ(camera.getScale(), 1.0f);
    EXPECT_EQ(leftTop(), engine::Vec2(100, 100));
}

TEST_F(CameraTest, TimedZoomAnimatesTheCustomScale)
{
    camera.timeScaleMapCustom(2, 1);
    std::vector<float> scales;
    for (int i = 0; i < 5; ++i) {
        camera.update(0.25f);
        scales.push_back(camera.getScale());
    }
    EXPECT_EQ(scales, (std::vector<float>{1.25f, 1.5f, 1.75f, 2, 2}));
    camera.timeScaleMapCustom(1, 1);
    camera.update(0.5f);
    EXPECT_FLOAT_EQ(camera.getScale(), 1.5f);
    camera.resetScaleMapCustom();
    // Had the zoom back to 1 still been running, this update would give 1.25.
    camera.update(0.25f);
    EXPECT_FLOAT_EQ(camera.getScale(), 1.0f);
}

TEST_F(CameraTest, GlidesReachTheirTargetAndCanBeStopped)
{
    placeAt(1520, 1230);
    world.focusPoints.clear();
    camera.cameraMove(2400, 1500, 1);
    for (int i = 0; i < 5; ++i)
        camera.update(0.25f);
    // The glide starts at the view's centre, (2000, 1500), and covers 400 pixels in four quarters;
    // the fifth update adds no focus point.
    EXPECT_EQ(world.focusPoints, (std::vector<std::string>{"2100,1500", "2200,1500", "2300,1500", "2400,1500"}));
    EXPECT_FALSE(camera.isGliding());

    world.focusPoints.clear();
    camera.cameraMove(0, 0, 2);
    camera.update(0.5f);
    camera.stopMove();
    camera.update(0.5f);
    EXPECT_EQ(world.focusPoints.size(), 1u);
}

TEST_F(CameraTest, FollowsItsTargetEveryFrame)
{
    // A character's position asks the map for its tile, and the map's picture nodes need drawing.
    testsupport::GLTestView view(64, 64, 64, 64);
    ASSERT_TRUE(view.isReady());
    engine::RefPtr<CBaseChara> chara(new CBaseChara);
    chara->release();
    chara->SetPosType(1);
    chara->SetPos(2000, 1500, false);
    placeAt(1520, 1230);
    camera.tradeTarget(chara.get());
    EXPECT_EQ(camera.getTarget(), chara.get());
    world.focusPoints.clear();
    camera.update(0.1f);
    chara->SetPos(2100, 1500, false);
    camera.update(0.1f);
    EXPECT_EQ(world.focusPoints, (std::vector<std::string>{"2000,1500", "2100,1500"}));
    // The focus is the character's exact position, but the view is smoothed: left 1620 is wanted,
    // a gap of 100, so it moves by 12.
    EXPECT_EQ(leftTop(), engine::Vec2(1532, 1230));
    camera.tradeTarget(nullptr);
    camera.update(0.1f);
    EXPECT_EQ(world.focusPoints.size(), 2u);
}

TEST_F(CameraTest, PausedUpdatesDoNothingAndTheFirstLateUpdateAfterResumeOnlyRebuilds)
{
    engine::ManualClockScope clock;
    camera.pause();
    EXPECT_EQ(world.calls, std::vector<std::string>{"unload"});
    camera.SetShake(1, 10, 0);
    camera.update(0.1f);
    EXPECT_EQ(world.count("update"), 0);
    EXPECT_EQ(camera.getShakeX(), 0);

    camera.resume();
    // At exactly 200 ms after resume an update is still an ordinary one; the next millisecond
    // makes it late, and that one update reloads in place of updating.
    engine::Clock::advanceMs(200);
    camera.update(0.1f);
    EXPECT_EQ(world.count("update"), 1);
    engine::Clock::advanceMs(1);
    world.calls.clear();
    camera.update(0.1f);
    EXPECT_EQ(world.calls, std::vector<std::string>{"reload"});
    camera.update(0.1f);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"reload", "update"}));
}

TEST_F(CameraTest, ScreenAndWorldConversions)
{
    placeAt(1000, 800);
    camera.scaleMap(2);
    // A shake moves what is drawn, not where a touch lands.
    camera.SetShake(1, 10, 4);
    camera.update(0.0625f);
    camera.update(0.0625f);
    const int shakeX = camera.getShakeX();
    ASSERT_NE(shakeX, 0);
    const engine::Vec2 screen = camera.convertWorldToScreen(1100, 900);
    EXPECT_EQ(screen, engine::Vec2(float(1100 * 2 - (1000 + shakeX) * 2), float(900 * 2 - (800 + camera.getShakeY()) * 2)));
    const engine::Vec2 back = camera.convertScreenToWorld(int(screen.x), int(screen.y));
    // Screen x is 200 - 2 * shakeX; halving it and adding the unshaken left of 1000 gives 1100 -
    // shakeX.
    EXPECT_EQ(back, engine::Vec2(float(1100 - shakeX), float(900 - camera.getShakeY())));
}

TEST_F(CameraTest, PointsAndRectanglesInView)
{
    placeAt(1520, 1230);
    // The scaled view is 480 wide, yet the right limit 2736 is 1520 + 960 + 256: rectangles too
    // are tested against the whole window. Touching a limit counts as in view, as 1200 + 64 = 1264
    // does.
    camera.scaleMap(2);
    struct Case {
        engine::Rect rect;
        bool inView;
    };
    // The view with a margin of 256 on every side: x from 1264 to 2736, y from 974 to 2026.
    for (const Case& c : {Case{{1000, 1000, 100, 100}, false}, Case{{1200, 1000, 64, 100}, true},
                          Case{{2736, 2026, 10, 10}, true}, Case{{2737, 1500, 10, 10}, false},
                          Case{{1500, 800, 10, 173}, false}, Case{{1500, 800, 10, 174}, true}})
        EXPECT_EQ(camera.isRectInView(c.rect), c.inView) << c.rect.origin.x << "," << c.rect.origin.y;
    // Points use the whole window, whatever the scale.
    EXPECT_TRUE(camera.isPointInView({2480, 1770}));
    EXPECT_FALSE(camera.isPointInView({2481, 1500}));
    EXPECT_FALSE(camera.isPointInView({1519, 1500}));
}

} // namespace
