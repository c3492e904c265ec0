// The launch flow inside the running application: its result arrives from the frame loop, and the
// background and foreground reach the launcher's callback.

#include "FrameWork/FW_FrameWork/AppLaunch.h"
#include "FrameWork/FW_FrameWork/CAppFrameWork.h"
#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "FrameWork/FW_Loader/CLaunchMgr.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "engine/base/Clock.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>

namespace {

// record returns a callback that appends its name and the state to events, so the text shows which
// callback ran and in what order. The background callback is registered before the check starts.
constexpr const char* kLauncher = R"(
events = {}
local function record(name)
  return CLuaFunction:create(function(state) events[#events + 1] = name .. state end)
end
local launch = CLaunchMgr:getInstance()
launch:setGameBGLua(record("background"))
launch:checkAssets(record("launch"), false)
)";

class LaunchInGameAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The storage path, both version files and the launcher script have to be in place before
        // the application starts, because the launcher begins the asset check.
        MyUtils_setSDCardPath(storage.str(), true);
        package.write("assets/version.txt", "1.0.0");
        storage.write("version.txt", "1.0.0#");
        package.write("assets/script/launcher.lua", kLauncher);
        framework = testsupport::launchGameApp(package.str(), 320, 180);
        ASSERT_NE(framework, nullptr);
    }
    void TearDown() override
    {
        // The application goes first, while the managers and the engine it uses still exist; the
        // engine is shut down last.
        framework.reset();
        CLaunchMgr::destroyInstance();
        CVersionMgr::destroyInstance();
        testsupport::endEngineAfterApp();
    }

    static std::string events()
    {
        engine::LuaEngine::getInstance()->executeString("eventsText = table.concat(events, ';')");
        lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, "eventsText");
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from that. The pop then leaves the stack as it was.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    static void frame() { engine::Director::getInstance()->stepFrame(1.0f / 30); }

    // Members are destroyed in reverse order, so the clock and the folders outlive the framework.
    engine::ManualClockScope clock;
    testsupport::TempDir storage;
    testsupport::TempDir package;
    std::unique_ptr<CAppFrameWork> framework;
};

TEST_F(LaunchInGameAppTest, TheResultComesFromTheFrameLoopAndTheBackgroundIsReported)
{
    frame();
    EXPECT_EQ(events(), "");
    // The first frame brings no result. Once 51 ms have passed on the manual clock, the next frame
    // delivers state 1.
    engine::Clock::advanceMs(51);
    frame();
    EXPECT_EQ(events(), "launch1");

    // State 1 means background and 2 foreground. Both arrive without another frame.
    framework->applicationDidEnterBackground();
    framework->applicationWillEnterForeground();
    EXPECT_EQ(events(), "launch1;background1;background2");
}

} // namespace
