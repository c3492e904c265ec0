/*
 * Checks that the loaders do their work from the running application's frame loop and not just
 * when called directly. The launcher script registers one frame handler and one load script and
 * leaves an unused reference behind. The tests then step frames by hand and read the recorded
 * order of calls or the state of the reference list.
 */
#include "FrameWork/FW_FrameWork/AppLaunch.h"
#include "FrameWork/FW_FrameWork/CAppFrameWork.h"
#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "engine/base/Clock.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>

namespace {

// The application as the host starts it, with a launcher that registers the loaders' work.
class LoaderFrameLoopTest : public testing::Test {
protected:
    // The script is written before the launch that runs it. It sets the idle time to 0, so "idle"
    // can go at the first due pass after its release.
    void SetUp() override
    {
        package.write("assets/script/launcher.lua", R"(
          calls = ""
          CAppDelegate:getInstance():RegistScriptUpdate("frame", CLuaFunction:create(function()
            calls = calls .. "frame "
          end))
          CLoadMgr:getInstance():AddUpdateScript("load", CLuaFunction:create(function()
            calls = calls .. "load "
          end))
          local refs = CSmartResMgr:getInstance()
          refs:SetAnimationDecTime(0)
          refs:AddPlistRef("idle")
          refs:DecPlistRef("idle")
        )");
        framework = testsupport::launchGameApp(package.path().string(), 320, 180);
        ASSERT_NE(framework, nullptr);
    }
    void TearDown() override
    {
        // The application ends before the two loader singletons that its frames use.
        framework.reset();
        CLoadMgr::destroyInstance();
        CSmartResMgr::destroyInstance();
        testsupport::endEngineAfterApp();
    }

    void frame() { engine::Director::getInstance()->stepFrame(1.0f / 30); }
    std::string calls()
    {
        // The script keeps its record in a global, read here through the Lua stack; the pop
        // restores the stack's height.
        lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, "calls");
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }

    engine::ManualClockScope clock;
    testsupport::TempDir package;
    std::unique_ptr<CAppFrameWork> framework;
};

} // namespace

TEST_F(LoaderFrameLoopTest, EveryFrameRunsTheLoadScriptsAfterTheFrameHandlers)
{
    frame();
    frame();
    // Two frames give the pair twice, which fixes both the order within a frame and that neither
    // handler runs more than once in it.
    EXPECT_EQ(calls(), "frame load frame load ");
}

TEST_F(LoaderFrameLoopTest, ReleasePassRunsInTheFrameOnceTheIntervalIsOver)
{
    // This frame finds no interval over, so the unused entry stays. The clock is then moved by a
    // full interval, and the frame after it runs the pass and records its time.
    frame();
    ASSERT_NE(CSmartResMgr::getInstance()->findRef("idle"), nullptr);
    engine::Clock::advanceMs(CSmartResMgr::kDefaultReleaseIntervalMs);
    frame();
    EXPECT_EQ(CSmartResMgr::getInstance()->findRef("idle"), nullptr);
    EXPECT_EQ(CSmartResMgr::getInstance()->getLastReleaseTime(), engine::Clock::nowMs());
}
