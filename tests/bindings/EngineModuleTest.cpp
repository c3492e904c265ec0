/*
 * Drives the engine module from Lua and checks the outcome in C++. A test runs a script that
 * builds nodes in the running scene and leaves its findings in global variables, steps a frame
 * where drawing or object lifetime matters, and then reads the globals or the drawn pixels. The
 * Lua engine is shared through its singleton, so it is destroyed after each test and the modules
 * are registered anew.
 */
#include "bindings/ScriptModules.h"
#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"

#include "engine/events/TouchInput.h"
#include "engine/director/Director.h"
#include "support/GLTest.h"

#include <lua.hpp>

#include <string>

namespace {

// The engine module driven from a script, drawing into a headless 200 x 150 frame.
class EngineModuleTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        registerScriptModules(L());
    }
    // The reverse of SetUp: the Lua engine goes while the graphics side still exists.
    void TearDown() override
    {
        engine::LuaEngine::destroyInstance();
        GLTest::TearDown();
    }

    lua_State* L() { return engine::LuaEngine::getInstance()->getLuaStack()->getLuaState(); }
    void run(const std::string& code) { engine::LuaEngine::getInstance()->getLuaStack()->executeString(code, "@ui.lua"); }
    std::string global(const char* name)
    {
        lua_getglobal(L(), name);
        const char* text = lua_tostring(L(), -1);
        // Copied before the pop, after which the collector may free the Lua string. A global that
        // is nil reads as an empty string.
        std::string value = text ? text : "";
        lua_pop(L(), 1);
        return value;
    }
};

} // namespace

TEST_F(EngineModuleTest, ScriptBuiltSceneDraws)
{
    run(R"(
      local scene = engine.Director:getInstance():getRunningScene()
      local red = engine.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 40, 30)
      red:setPosition(10, 20)
      scene:addChild(red, 2)
      local node = engine.Node:create()
      node:setName("holder")
      scene:addChild(node)
      result = tostring(scene:getChildrenCount()) .. " " .. scene:getChildByName("holder"):getName()
    )");
    EXPECT_EQ(global("result"), "2 holder");
    stepFrame();
    // The layer covers x from 10 to 50 and y from 20 to 50, so (15, 25) lies inside it and (60,
    // 25) to its right shows the black background.
    EXPECT_TRUE(testsupport::colorNear(pixelAtDesign(15, 25), {255, 0, 0, 255}));
    EXPECT_TRUE(testsupport::colorNear(pixelAtDesign(60, 25), {0, 0, 0, 255}));
}

TEST_F(EngineModuleTest, TouchHandlerClaimsAndFollowsTheTouch)
{
    run(R"(
      calls = ""
      local layer = engine.Layer:create()
      engine.Director:getInstance():getRunningScene():addChild(layer)
      layer:addTouchHandler(CLuaFunction:create(function(phase, x, y)
        calls = calls .. string.format("%d:%g,%g ", phase, x, y)
        return true
      end), true)
    )");
    stepFrame();
    engine::TouchInput input;
    input.began(0, engine::Vec2(20, 30));
    input.moved(0, engine::Vec2(25, 30));
    input.ended(0, engine::Vec2(25, 35));
    // Scene coordinates: y counts up from the bottom of the 150-unit design area.
    EXPECT_EQ(global("calls"), "0:20,120 1:25,120 2:25,115 ");
}

TEST_F(EngineModuleTest, BindingErrorsNameTheEngineModule)
{
    // The first call uses a dot and so passes 5 as the object, while the second has a proper node
    // but unusable arguments. The two mistakes are reported with different texts.
    run(R"(
      local ok, e = pcall(function() engine.Node.setPosition(5, 1, 2) end)
      first = tostring(e)
      ok, e = pcall(function() engine.Node:create():setPosition("x", {}) end)
      second = tostring(e)
    )");
    EXPECT_NE(global("first").find("#ferror in function 'lua_engine_Node_setPosition'."), std::string::npos)
        << global("first");
    EXPECT_NE(global("second").find("invalid arguments in function 'lua_engine_Node_setPosition'"), std::string::npos)
        << global("second");
}

TEST_F(EngineModuleTest, RemovedNodeCannotBeReachedAgain)
{
    run(R"(
      local n = engine.Node:create()
      engine.Director:getInstance():getRunningScene():addChild(n)
      held = n
      n:removeFromParent()
    )");
    // The script still holds its handle in a global, but that does not keep the node alive. Once
    // the frame is over, using the handle has to raise an error instead of reaching a deleted
    // object.
    stepFrame();
    run("ok, e = pcall(function() return held:getName() end) err = tostring(e)");
    EXPECT_NE(global("err").find("invalid 'cobj' in function 'lua_engine_Node_getName'"), std::string::npos)
        << global("err");
}

TEST_F(EngineModuleTest, ScriptsSetAndClearTheSpriteLooks)
{
    run(R"(
      local sprite = engine.Sprite:create()
      sprite:setAdditiveColor(110 / 255, 100 / 255, 100 / 255)
      sprite:setHSL(120, 0, 0)
      local set = tostring(sprite:hasAdditiveColor()) .. " " .. tostring(sprite:hasHSL())
      sprite:clearAdditiveColor()
      sprite:clearHSL()
      sprite:setBlendFunc(770, 1)
      sprite:resetBlendFunc()
      result = set .. " " .. tostring(sprite:hasAdditiveColor()) .. " " .. tostring(sprite:hasHSL())
    )");
    // The script sets result in its last line, so an error in any earlier call, the blend
    // functions included, would leave it empty and fail here.
    EXPECT_EQ(global("result"), "true true false false");
}
