/*
 * Calls Lua functions from C++ through callScriptHandler, which pushes its C++ arguments itself,
 * and through HandlerCalls, which makes several calls in a row and returns their int results. A
 * Lua recorder function writes the type and text of what it receives into the global `seen`, so
 * the tests can compare whole call sequences as one string. All of them work on the LuaStack of
 * the LuaEngine singleton, and they check that values already on that stack survive the calls.
 */
#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCall.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

using engine::LuaEngine;
using engine::LuaStack;

namespace {

class ScriptCallTest : public testing::Test {
protected:
    // Destroying the singleton after each test keeps globals, handles and leftover stack values
    // from reaching the next one.
    void TearDown() override { LuaEngine::destroyInstance(); }

    LuaStack& stack() { return *LuaEngine::getInstance()->getLuaStack(); }
    lua_State* state() { return stack().getLuaState(); }

    int handleOf(const char* name)
    {
        lua_getglobal(state(), name);
        const int handle = stack().retainFunction(-1);
        lua_pop(state(), 1);
        return handle;
    }

    std::string global(const char* name)
    {
        lua_getglobal(state(), name);
        const char* text = lua_tostring(state(), -1);
        // The text belongs to Lua and is sure to stay valid only while its value is on the stack,
        // so it is copied before the pop. A global without text reads as "".
        std::string value = text ? text : "";
        lua_pop(state(), 1);
        return value;
    }
};

// record(1, "two") appends "(number:1,string:two)" to `seen` and returns 2. Calls are appended in
// order, so `seen` also shows how many there were.
constexpr const char* kRecorder = R"lua(
seen = ""
function record(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[i] = type(v) .. ":" .. tostring(v)
  end
  seen = seen .. "(" .. table.concat(parts, ",") .. ")"
  return select('#', ...)
end
)lua";

// Called from a script: calls the handle in the global `inner` back, then returns 42.
int callInnerAndReturn(lua_State* L)
{
    lua_getglobal(L, "innerHandle");
    const int handle = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    engine::callScriptHandler(handle, 7, std::string("nested"));
    lua_pushinteger(L, 42);
    return 1;
}

} // namespace

TEST_F(ScriptCallTest, ArgumentsArriveInOrderAndTheStackIsLeftAsItWas)
{
    stack().executeString(kRecorder);
    const int handle = handleOf("record");
    // These two values stand for what a caller may already have on the stack; they must be
    // untouched, and the only ones left, after both calls.
    stack().pushString("below");
    stack().pushInt(3);
    engine::callScriptHandler(handle, 1, std::string("two"), -3);
    engine::callScriptHandler(handle);
    EXPECT_EQ(global("seen"), "(number:1,string:two,number:-3)()");
    ASSERT_EQ(lua_gettop(state()), 2);
    EXPECT_STREQ(lua_tostring(state(), 1), "below");
    EXPECT_EQ(lua_tointeger(state(), 2), 3);
}

TEST_F(ScriptCallTest, NoHandlerIsNeverCalledAndAStaleHandleIsLogged)
{
    stack().executeString(kRecorder);
    const int handle = handleOf("record");
    const engine::LogCapture logs;
    // Handles of 0 and below mean that no handler was set, so the call is skipped silently. A
    // positive handle whose function has been removed is logged instead.
    engine::callScriptHandler(-1, 1);
    engine::callScriptHandler(0, 1);
    EXPECT_TRUE(logs.lines().empty());
    stack().removeFunctionByHandler(handle);
    engine::callScriptHandler(handle, 1);
    EXPECT_TRUE(logs.contains("does not reference a Lua function"));
    EXPECT_EQ(global("seen"), "");
    EXPECT_EQ(lua_gettop(state()), 0);
}

// One run of calls shares its message handler: a failing call, a stale handle and the results
// of the others stay apart.
TEST_F(ScriptCallTest, ARunOfCallsKeepsEachCallsResultAndError)
{
    stack().executeString(std::string(kRecorder) + "function fail() error('run failure') end");
    const int record = handleOf("record"), fail = handleOf("fail");
    const engine::LogCapture logs;
    {
        // The inner block ends the run before the stack depth is checked, so anything the run
        // keeps on the stack must be gone by then.
        engine::HandlerCalls calls(stack());
        // The callback pushes the arguments, and their number has to match the count given before
        // it.
        EXPECT_EQ(calls.callForInt(record, 2, [](LuaStack& s) { s.pushInt(1); s.pushInt(2); }), 2);
        EXPECT_EQ(calls.callForInt(fail, 0, [](LuaStack&) {}), 0);
        EXPECT_TRUE(stack().lastCallFailed());
        bool pushed = false;
        // No function has this handle, so the callback must not run at all; arguments pushed for
        // it would have no call to consume them.
        EXPECT_EQ(calls.callForInt(fail + 100, 1, [&](LuaStack& s) { pushed = true; s.pushInt(1); }), 0);
        EXPECT_FALSE(pushed);
        EXPECT_EQ(calls.callForInt(record, 1, [](LuaStack& s) { s.pushString("last"); }), 1);
        // The successful call clears the failure left by the earlier one.
        EXPECT_FALSE(stack().lastCallFailed());
    }
    EXPECT_EQ(global("seen"), "(number:1,number:2)(string:last)");
    EXPECT_TRUE(logs.contains("run failure"));
    EXPECT_EQ(lua_gettop(state()), 0);
}

TEST_F(ScriptCallTest, ACallbackFromInsideAScriptCallLeavesTheCallersValuesAlone)
{
    stack().executeString(kRecorder);
    lua_pushinteger(state(), handleOf("record"));
    lua_setglobal(state(), "innerHandle");
    lua_register(state(), "callInner", &callInnerAndReturn);
    // The locals a and b are live while callInner runs another handler on the same state. "42xy"
    // shows that neither they nor the returned 42 were disturbed.
    stack().executeString("local a, b = 'x', 'y' result = callInner() .. a .. b");
    EXPECT_EQ(global("result"), "42xy");
    EXPECT_EQ(global("seen"), "(number:7,string:nested)");
}

// Handles below 1 name no function, whatever the script engine keeps for itself.
TEST_F(ScriptCallTest, HandlesBelowOneNeverReachAFunction)
{
    stack().executeString(kRecorder);
    const int record = handleOf("record");
    lua_pushcfunction(state(), &callInnerAndReturn);
    // luaL_ref stores the C function in the registry under a positive number. The loop uses that
    // number and a real handle with their signs turned, so code that negates or indexes blindly
    // would hit one of them.
    const int reference = luaL_ref(state(), LUA_REGISTRYINDEX);
    for (const int handle : {0, -1, -reference, -record}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(stack().hasFunction(handle));
        const engine::LogCapture logs;
        EXPECT_EQ(stack().executeFunctionByHandler(handle, 0), 0);
        EXPECT_TRUE(logs.contains("does not reference a Lua function"));
        // Removing such a handle must do nothing; the checks after the loop find both the recorder
        // and the registry entry still in place.
        stack().removeFunctionByHandler(handle);
    }
    EXPECT_TRUE(stack().hasFunction(record));
    lua_rawgeti(state(), LUA_REGISTRYINDEX, reference);
    EXPECT_TRUE(lua_iscfunction(state(), -1));
    lua_pop(state(), 1);
    EXPECT_EQ(global("seen"), "");
    EXPECT_EQ(lua_gettop(state()), 0);
}
