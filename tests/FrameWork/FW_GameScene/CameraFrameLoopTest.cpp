/*
 * Checks that the running application steps the camera each frame and passes touches on to Lua in
 * map coordinates. A launcher script written to a temporary package prepares the camera, the
 * director is stepped by hand, and results are read from the camera or from Lua globals.
 */
#include "FrameWork/FW_FrameWork/AppLaunch.h"
#include "FrameWork/FW_FrameWork/CAppBase.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/script/LuaEngine.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace {

// The application started with a launcher that sets the camera up, stepped frame by frame.
class CameraFrameLoop : public testing::Test {
protected:
    void start(const std::string& launcher)
    {
        package.write("assets/script/launcher.lua", launcher);
        // The launcher must be on disk before this call, which runs it as part of the start.
        framework = testsupport::launchGameApp(package.path().string(), 1280, 720);
        ASSERT_NE(framework, nullptr);
    }
    void TearDown() override
    {
        // The application goes before the engine that it runs on.
        framework.reset();
        testsupport::endEngineAfterApp();
    }
    bool holds(const std::string& expression)
    {
        // A Lua true comes back from executeString as 1.
        return engine::LuaEngine::getInstance()->getLuaStack()->executeString("return " + expression) == 1;
    }

    testsupport::TempDir package;
    std::unique_ptr<CAppFrameWork> framework;
};

TEST_F(CameraFrameLoop, EveryFrameStepsTheCamera)
{
    start("CCamera:getInstance():SetShake(1, 10, 4)");
    // The first frame of a swing has no strength; the second has.
    engine::Director::getInstance()->stepFrame(0.0625f);
    EXPECT_EQ(CCamera::instance()->getShakeX(), 0);
    engine::Director::getInstance()->stepFrame(0.0625f);
    // A quarter into the swing the strength is (2 * 0.25)^2 of 10, cut to 2. The sign is left
    // open, hence the absolute value.
    EXPECT_EQ(std::abs(CCamera::instance()->getShakeX()), 2);
}

TEST_F(CameraFrameLoop, TouchesReachTheScriptsInMapPixels)
{
    start(R"(
      CCamera:getInstance():scaleMap(2)
      CAppDelegate:getInstance():RegistScripttouchBegan("t", CLuaFunction:create(function(x, y) tx, ty = x, y end))
    )");
    engine::Director::getInstance()->stepFrame(1.0f / 30);
    engine::RefPtr<engine::Touch> touch(new engine::Touch);
    // Gives back the reference from new, leaving the RefPtr as owner.
    touch->release();
    touch->setTouchInfo(0, {10.7f, 20.2f});
    gApp->touchBegan({touch.get()});
    // At scale 2, 10.7 and 20.2 become 5.35 and 10.1, delivered as whole numbers.
    EXPECT_TRUE(holds("tx == 5 and ty == 10"));
}

} // namespace
