/*
 * Checks how CLuaFunction:create turns a Lua function into an integer handle for native code, and
 * how it answers bad arguments: a wrong type raises an error, a wrong count is merely logged.
 */
#include "ScriptFixture.h"

#include "engine/base/Log.h"

TEST_F(ScriptFixture, CreateGivesAHandleNativeCodeCallsBack)
{
    run("handle = CLuaFunction:create(function(a, b) sum = a + b return sum * 2 end)");
    const int handle = run("return handle");
    EXPECT_GT(handle, 0);
    stack->pushFloat(1.5f);
    stack->pushInt(2);
    // The 2 is the number of values pushed. They arrive in push order: 1.5 + 2 = 3.5, doubled to
    // 7.
    EXPECT_EQ(stack->executeFunctionByHandler(handle, 2), 7);
    EXPECT_TRUE(holds("sum == 3.5"));
}

TEST_F(ScriptFixture, CreateFromACoroutineRetainsTheRightValue)
{
    // A coroutine has its own Lua stack, so create must take the function from the calling thread,
    // not the main one.
    run("co = coroutine.create(function() return CLuaFunction:create(function() return 11 end) end)\n"
        "_, handle = coroutine.resume(co)");
    EXPECT_EQ(stack->executeFunctionByHandler(run("return handle"), 0), 11);
}

TEST_F(ScriptFixture, CreateRefusesWhatIsNotAFunction)
{
    for (const char* call : {"CLuaFunction:create(5)", "CLuaFunction.create(function() end)"}) {
        EXPECT_EQ(errorOf(call), "#ferror in function 'lua_luaFunction_CLuaFunction_create'.") << call;
        EXPECT_EQ(engine::bindingErrorFlag(), 1);
    }
    errorOf("CLuaFunction:create({})");
    // The class before the colon is argument 1, so the table is argument 2.
    EXPECT_EQ(engine::bindingErrorText(), "game.lua:1: error in function 'lua_luaFunction_CLuaFunction_create'. "
                                          ":argument #2 is 'table'; 'LUA_FUNCTION' expected.\n");
}

TEST_F(ScriptFixture, CreateWithAWrongArgumentCountOnlyLogs)
{
    engine::LogCapture log;
    EXPECT_EQ(errorOf("results = select('#', CLuaFunction:create(print, print))"), "");
    EXPECT_TRUE(holds("results == 0"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"CLuaFunction:create has wrong number of arguments: 2, was expecting 1\n"}));
}
