/*
 * Launches the whole application on a launcher script and checks what reaches script handlers and
 * native listeners: frame times, touches, layers, pause and resume, start-up and shut-down.
 * start() writes the scripts into a temporary package and launches; the test then steps frames or
 * dispatches touches by hand and reads script globals back as text. Handlers made by the recorder
 * script append to one global string, so a single comparison covers the order, the arguments and
 * the number of calls. The director and the script engine are shared singletons, so TearDown ends
 * the engine after every test.
 */
#include "FrameWork/FW_FrameWork/AppLaunch.h"
#include "FrameWork/FW_FrameWork/CAppFrameWork.h"
#include "FrameWork/FW_FrameWork/CGameApp.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "FrameWork/FW_FrameWork/SmartResolution.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace {

// The application started as the host starts it, on a headless 1280 x 720 frame, with a package
// whose launcher script the test writes.
class GameAppTest : public testing::Test {
protected:
    // The scripts have to be on disk before the launch, because the launcher runs during it. An
    // end script is written only when the test gives one.
    void start(const std::string& launcher, const std::string& endScript = "")
    {
        package.write("assets/script/launcher.lua", launcher);
        if (!endScript.empty())
            package.write("assets/script/end.lua", endScript);
        framework = testsupport::launchGameApp(package.path().string(), 1280, 720);
        ASSERT_NE(framework, nullptr);
    }

    // The application goes first and the engine after it. A test may already have reset
    // `framework` itself; resetting the empty pointer again does nothing.
    void TearDown() override
    {
        framework.reset();
        testsupport::endEngineAfterApp();
    }

    // The time step is passed in and not measured, so handlers see exact values. The default
    // equals the 1/30 second interval the application sets.
    void frame(float dt = 1.0f / 30) { engine::Director::getInstance()->stepFrame(dt); }
    void run(const std::string& code) { engine::LuaEngine::getInstance()->executeString(code); }

    // Numbers come back as text and nil as "". The text is copied before the pop, since Lua may
    // collect a string that is no longer on the stack.
    std::string global(const char* name)
    {
        lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }

    void touches(engine::EventTouch::EventCode code, const std::vector<engine::Vec2>& viewPoints)
    {
        // `owned` keeps the touches alive while the event holds bare pointers to them. The
        // release() below gives up the reference from `new`, which leaves the one in `owned` to
        // free each touch on return.
        std::vector<engine::RefPtr<engine::Touch>> owned;
        std::vector<engine::Touch*> list;
        for (size_t i = 0; i < viewPoints.size(); ++i) {
            auto* touch = new engine::Touch();
            touch->setTouchInfo(int(i), viewPoints[i]);
            owned.emplace_back(touch);
            touch->release();
            list.push_back(touch);
        }
        engine::EventTouch event(code, list);
        engine::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    // Declared before `framework` and so destroyed after it: the directory outlives the
    // application that reads from it.
    testsupport::TempDir package;
    std::unique_ptr<CAppFrameWork> framework;
};

// The launcher's helper: calls are appended to the global `calls` as "name(args)".
const char* kRecorder = R"lua(
calls = ""
function record(name) return CLuaFunction:create(function(...)
  local args = {...}
  for i = 1, #args do args[i] = string.format("%g", args[i]) end
  calls = calls .. name .. "(" .. table.concat(args, ",") .. ")"
end) end
app = CAppDelegate:getInstance()
)lua";

} // namespace

TEST_F(GameAppTest, PerFrameHandlersRunInNameOrderWithTheFrameTimeAndReplaceByName)
{
    start(std::string(kRecorder) + R"(
      app:RegistScriptUpdate("b", record("b"))
      app:RegistScriptUpdate("a", record("old"))
      app:RegistScriptUpdate("a", record("a"))
      app:UnregistScriptUpdate("never registered")
    )");
    frame(0.25f);
    // b was registered first but a sorts before it, and "old" is missing because the second
    // registration under "a" took its place.
    EXPECT_EQ(global("calls"), "a(0.25)b(0.25)");
    run(R"(app:UnregistScriptUpdate("a"))");
    frame(0.5f);
    EXPECT_EQ(global("calls"), "a(0.25)b(0.25)b(0.5)");
}

// Handler a removes itself and b in the middle of the walk. b must then be skipped in that same
// frame although its turn was still to come, while c is reached in both frames.
TEST_F(GameAppTest, AHandlerMayUnregisterItselfAndOthersWhileCalled)
{
    start(std::string(kRecorder) + R"(
      app:RegistScriptUpdate("a", CLuaFunction:create(function()
        calls = calls .. "a"
        app:UnregistScriptUpdate("a")
        app:UnregistScriptUpdate("b")
      end))
      app:RegistScriptUpdate("b", record("b"))
      app:RegistScriptUpdate("c", record("c"))
    )");
    frame();
    frame();
    EXPECT_EQ(global("calls"), "ac(0.0333333)c(0.0333333)");
}

// Names longer than any kept on the stack, a handler that fails and one that unregisters itself:
// the walk goes on in name order and leaves the script stack empty.
TEST_F(GameAppTest, LongNamesAndFailingHandlersDoNotStopTheWalk)
{
    start(std::string(kRecorder) + R"(
      long = "a" .. string.rep("x", 600)
      app:RegistScriptUpdate(long, CLuaFunction:create(function()
        calls = calls .. "long;"
        app:UnregistScriptUpdate(long)
      end))
      app:RegistScriptUpdate(long .. "y", record("longer"))
      app:RegistScriptUpdate("b", CLuaFunction:create(function() error("broken handler") end))
      app:RegistScriptUpdate("c", record("c"))
    )");
    // Begins after the launch, so it holds only what the frames log.
    const engine::LogCapture logs;
    frame(0.5f);
    frame(0.25f);
    // In the first frame `long` runs and removes itself, `longer` follows, b raises without
    // recording anything and c still runs. The second frame repeats this without `long`.
    EXPECT_EQ(global("calls"), "long;longer(0.5)c(0.5)longer(0.25)c(0.25)");
    EXPECT_TRUE(logs.contains("broken handler"));
    EXPECT_EQ(lua_gettop(engine::LuaEngine::getInstance()->getLuaStack()->getLuaState()), 0);
}

TEST_F(GameAppTest, DesignResolutionIs960WideOn1280x720)
{
    start(R"(
      r = SmartResolution:sharedResolution()
      local size, center = r:getScreenSize(), r:getCenter()
      result = string.format("%g %g %g %g %.4f %g %g %g %g %.3f", size.width, size.height, center.x, center.y,
        r:getScale(), r:getRight(), r:getTop(), r:getLeft(), r:getBottom(), r:xy(10))
    )");
    // The scale is 1280 / 960 = 1.3333, which makes the height 720 / 1.3333 = 540. Right and top
    // are the last coordinates inside, one less than the size, and xy(10) is 10 times the scale.
    EXPECT_EQ(global("result"), "960 540 480 270 1.3333 959 539 0 0 13.333");
    EXPECT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0 / 30);
}

TEST_F(GameAppTest, TouchesOfLayerZeroReachTheHandlersWithTheFirstTouchOnly)
{
    start(std::string(kRecorder) + R"(
      app:RegistScripttouchBegan("m", record("began-m"))
      app:RegistScripttouchBegan("k", record("began-k"))
      app:RegistScripttouchEnd("e", record("ended"))
      CLayerManager:getInstance():GetLayer(0)
    )");
    frame();
    touches(engine::EventTouch::EventCode::BEGAN, {{10.7f, 20.2f}, {300, 300}, {400, 400}});
    touches(engine::EventTouch::EventCode::MOVED, {{11, 21}});
    touches(engine::EventTouch::EventCode::ENDED, {{-5.9f, 7.9f}});
    // Each event reports its first point only, cut toward zero: 10.7 becomes 10 and -5.9 becomes
    // -5, not -6. The move leaves no trace because no handler was registered for it.
    EXPECT_EQ(global("calls"), "began-k(10,20)began-m(10,20)ended(-5,7)");
}

TEST_F(GameAppTest, OnlyLayerZeroTakesTouches)
{
    start(std::string(kRecorder) + R"(
      app:RegistScripttouchBegan("t", record("began"))
      CLayerManager:getInstance():GetLayer(3)
    )");
    // Before the first frame: from then on the camera's step runs the map, which makes layer 0.
    touches(engine::EventTouch::EventCode::BEGAN, {{1, 1}});
    EXPECT_EQ(global("calls"), "");
    frame();
    CTouchLayer* layer0 = CLayerManager::instance()->GetLayer(0);
    ASSERT_NE(layer0, nullptr);
    EXPECT_TRUE(layer0->isTouchEnabled());
    EXPECT_FALSE(CLayerManager::instance()->GetLayer(3)->isTouchEnabled());
}

TEST_F(GameAppTest, LayersAreMadeOnFirstUseAtTheirZOrder)
{
    start("");
    CLayerManager* layers = CLayerManager::instance();
    // The highest layer is asked for first, so the z orders checked below must come from the index
    // and not from the order of creation.
    CTouchLayer* top = layers->GetLayer(6);
    CTouchLayer* map = layers->GetLayer(0);
    EXPECT_EQ(top->getLocalZOrder(), 6);
    EXPECT_EQ(map->getLocalZOrder(), 0);
    EXPECT_EQ(top->getParent(), static_cast<engine::Node*>(engine::Director::getInstance()->getRunningScene()));
    EXPECT_EQ(layers->GetLayer(6), top);
    // Valid indexes end at 6; 7 and -1 give null instead of a new layer.
    EXPECT_EQ(layers->GetLayer(7), nullptr);
    EXPECT_EQ(layers->GetLayer(-1), nullptr);

    engine::LogCapture log;
    // Layer 4 has not been asked for. Removing does not create it as GetLayer would; the call only
    // logs.
    layers->RemoveFromLayer(4, engine::Node::create());
    EXPECT_TRUE(log.contains("[debug]CLayerManager RemoveToLayer -- layer is NULL"));

    engine::Node* child = engine::Node::create();
    // Layer 2 has not been asked for either, so AddToLayer has to make it for the parent check to
    // hold. The 5 is the child's order within the layer, not the layer's own.
    layers->AddToLayer(2, child, 5);
    EXPECT_EQ(child->getLocalZOrder(), 5);
    EXPECT_EQ(child->getParent(), layers->GetLayer(2));
    layers->RemoveFromLayer(2, child);
    EXPECT_EQ(layers->GetLayer(2)->getChildren().size(), 0u);
}

TEST_F(GameAppTest, BackgroundStopsFramesAndForegroundRestartsThem)
{
    start(std::string(kRecorder) + R"(app:RegistScriptUpdate("u", record("u")))");
    engine::LogCapture log;
    framework->applicationDidEnterBackground();
    // Stepped by hand while in the background: the frame must not reach the handler.
    frame();
    EXPECT_EQ(global("calls"), "");
    EXPECT_TRUE(log.contains("BGStart"));
    framework->applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimationRunning());
    frame(0.5f);
    // The single call carries 0.5 alone; the 1/30 second of the frame stepped in the background is
    // not added to it.
    EXPECT_EQ(global("calls"), "u(0.5)");
    EXPECT_TRUE(log.contains("BGEnd"));
}

TEST_F(GameAppTest, StartUpLogsAndShutDownRunsTheEndScript)
{
    // The capture has to exist before start(), since the lines checked below are logged during the
    // launch.
    engine::LogCapture log;
    start("print('launched')", "ended = true; print('[end script ran]')");
    EXPECT_TRUE(log.contains(">>>>>>>>>CGameApp::Init"));
    EXPECT_TRUE(log.contains("Virtual width: 960.00, Virtual height: 540.00, scale: 1.33"));
    EXPECT_TRUE(log.contains("center x: 480.00, center y: 270.00"));
    EXPECT_TRUE(log.contains("top: 539.00, right: 959.00, bottom: 0.00, left: 0.00"));
    // The end script runs while the application is being destroyed and prints to standard output,
    // so the capture begins before the reset.
    testing::internal::CaptureStdout();
    framework.reset();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[end script ran]"), std::string::npos);
}

TEST_F(GameAppTest, NativeListenersRunInOwnerOrderAndMayUnregisterThemselves)
{
    start("");
    struct Listener : UpdateListener {
        Listener(std::string* log, char name, void* owner) : log(log), name(name), owner(owner) {}
        void Update(float) override
        {
            *log += name;
            // Kept as the last statement: unregistering may delete this listener, so no member is
            // used after it.
            if (owner)
                gApp->UnregistUpdateListener(owner);
        }
        std::string* log;
        char name;
        void* owner; // set: the listener unregisters itself when called
    };
    std::string order;
    // The map is ordered by owner pointer: register under pointers whose order is known.
    char owners[2];
    // Allocated with new because the application takes ownership and deletes the listener when it
    // is replaced.
    gApp->RegistUpdateListener(&owners[1], new Listener(&order, 'b', nullptr));
    gApp->RegistUpdateListener(&owners[0], new Listener(&order, 'a', nullptr));
    // A listener without an owner must be turned away, so this one can live on the stack; an "x"
    // in the result would show that it was accepted.
    Listener unowned(&order, 'x', nullptr);
    gApp->RegistUpdateListener(nullptr, &unowned);
    // Replacing deletes the old listener; the new one leaves after its first call.
    gApp->RegistUpdateListener(&owners[0], new Listener(&order, 'c', &owners[0]));
    frame();
    frame();
    // The first frame calls c, which leaves, and then b; the second calls b alone. Neither a,
    // replaced before any frame, nor x appears.
    EXPECT_EQ(order, "cbb");
}
