/*
 * Calls the camera through its Lua bindings and checks positions, scaling, movement and binding
 * errors. The camera is a singleton, so the fixture lends it a recording world for the length of a
 * test and takes it back before that world is destroyed.
 */
#include "FrameWork/FW_FrameWork/ScriptFixture.h"

#include "CameraTestWorld.h"
#include "FrameWork/FW_GameScene/CCamera.h"

namespace {

class CameraScript : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        CCamera::instance()->setWorld(&world);
    }
    void TearDown() override
    {
        CCamera::instance()->setWorld(nullptr);
        ScriptFixture::TearDown();
    }

    testcamera::RecordingWorld world;
};

TEST_F(CameraScript, TheScriptsDriveTheOneCamera)
{
    run("cam = CCamera:getInstance() "
        "same = CCamera:constructor() == cam "
        "cam:focus(2000, 1500) "
        "lt = cam:getViewLeftTopPos() c = cam:getViewCenterPos() "
        "cam:scaleMap(2) size = cam:getScaleSize() "
        "s = cam:convertWorldToScreen(1600, 1300) w = cam:convertScreenToWorld(160, 140)");
    // Half of the 960 x 540 window is taken off the focus: 2000 - 480 = 1520 and 1500 - 270 =
    // 1230.
    EXPECT_TRUE(holds("same and lt.x == 1520 and lt.y == 1230 and c.x == 2000 and c.y == 1500"));
    EXPECT_TRUE(holds("size.width == 480 and size.height == 270"));
    // The offset from the left-top is multiplied by the scale: (1600 - 1520) * 2 = 160.
    EXPECT_TRUE(holds("s.x == 160 and s.y == 140 and w.x == 1600 and w.y == 1300"));
    EXPECT_TRUE(holds("cam:isRectInView({x = 1300, y = 1000, width = 10, height = 10})"));
    EXPECT_TRUE(holds("not cam:isRectInView({x = 100, y = 100, width = 10, height = 10})"));

    run("cam:checkBorder(1860, 1365) after = cam:getViewLeftTopPos() "
        "cam:focusLT(0, 0) cam:cameraMove(1000, 800, 0.5) cam:update(0.5) "
        "glided = cam:getViewCenterPos() "
        "cam:scaleMapCustom(0.5) cam:timeScaleMapCustom(2, 1) cam:update(0.5) cam:resetScaleMapCustom() "
        "cam:SetShake(0.5, 10, 2) cam:stopMove() cam:tradeTarget(nil) cam:update(0.1)");
    // At scale 2 the border check aims at left 1860 - 240 = 1620, but one call covers only 12 of
    // the 100 pixels.
    EXPECT_TRUE(holds("after.x == 1532 and after.y == 1230 and glided.x == 1000 and glided.y == 800"));
    // Resetting the custom scale returns to the value set by scaleMap.
    EXPECT_FLOAT_EQ(CCamera::instance()->getScale(), 2.0f);
    EXPECT_EQ(CCamera::instance()->getTarget(), nullptr);
}

TEST_F(CameraScript, WrongCallsRaiseTheBindingErrors)
{
    // A number in place of the camera object fails the self check.
    EXPECT_NE(errorOf("CCamera.focus(3, 1, 2)").find("lua_gamescene_CCamera_focus"), std::string::npos);
    EXPECT_NE(errorOf("CCamera:getInstance():focus(1)").find("CCamera:focus has wrong number of arguments"), std::string::npos);
}

} // namespace
