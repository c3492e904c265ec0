/*
 * Drives a LuaStack from C++: a script defines functions, the test turns one into an integer
 * handle, pushes arguments, calls it, and then compares the int result, the captured log and the
 * depth of the Lua stack. Each test builds its own LuaStack, so globals and handles start fresh,
 * and a LogCapture has to exist before the call whose messages it should see. A script error does
 * not reach C++ as an exception: the call gives 0, which the log or lastCallFailed() tells apart
 * from a genuine 0. Script files, require and pack hooks run against a temporary directory or an
 * in-memory map.
 */
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaStack.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>

using engine::LogCapture;
using engine::LuaStack;

namespace {

// A handle for the global function `name` that a script defined.
int handleOf(LuaStack& stack, const char* name)
{
    lua_getglobal(stack.getLuaState(), name);
    // Retaining leaves the function on the stack, so it is popped here; without the pop, the later
    // checks for a depth of 0 would fail.
    const int handle = stack.retainFunction(-1);
    lua_pop(stack.getLuaState(), 1);
    return handle;
}

double globalNumber(LuaStack& stack, const char* name)
{
    lua_getglobal(stack.getLuaState(), name);
    // lua_tonumber gives 0 for nil and for values that are not numeric, so a global that was never
    // set reads as 0.
    const double value = lua_tonumber(stack.getLuaState(), -1);
    lua_pop(stack.getLuaState(), 1);
    return value;
}

} // namespace

TEST(LuaStack, CallByHandleReturnsTheFirstResultAsInt)
{
    struct Case {
        const char* body;
        int expected;
    };
    // The arguments are 2 and 3.0, so a + b gives 5. Fractions are cut towards zero (7.9 to 7,
    // -3.5 to -3), true counts as 1, the numeric string '12' converts, and 1e20 is clamped to the
    // largest int. NaN, nil, tables, non-numeric strings and no result at all give 0. A second
    // result is ignored even when the first has no number: 'x', 4 gives 0, not 4.
    const Case cases[] = {
        {"return a + b", 5},      {"return 7.9", 7},    {"return -3.5", -3}, {"return true", 1},
        {"return false", 0},      {"return 'x', 4", 0}, {"", 0},             {"return nil, 9", 0},
        {"return '12'", 12},      {"return {}", 0},     {"return 1e20", 2147483647}, {"return 0/0", 0},
    };
    for (const Case& c : cases) {
        LuaStack stack;
        stack.executeString(std::string("function f(a, b) ") + c.body + " end");
        const int handle = handleOf(stack, "f");
        // Arguments are pushed left to right before the call, and the count passed with the handle
        // says how many values on top of the stack belong to it.
        stack.pushInt(2);
        stack.pushFloat(3.0f);
        EXPECT_EQ(stack.executeFunctionByHandler(handle, 2), c.expected) << c.body;
        // Arguments, function and results must all be gone, or repeated calls from the engine
        // would slowly fill the stack.
        EXPECT_EQ(lua_gettop(stack.getLuaState()), 0) << c.body;
    }
}

TEST(LuaStack, ArgumentsArriveInOrderWithTheirTypes)
{
    LuaStack stack;
    // The last argument is nil, which the length operator on a table may leave out; select('#',
    // ...) counts it reliably, so n must be 7.
    stack.executeString("function f(...) seen = {...} n = select('#', ...) end");
    const int handle = handleOf(stack, "f");
    stack.pushInt(-4);
    // 2^40 does not fit in 32 bits but is exact in a double, so a narrowing on the way would show
    // up in the comparison.
    stack.pushLong(int64_t(1) << 40);
    stack.pushNumber(0.25);
    stack.pushBoolean(true);
    stack.pushString("text");
    // The explicit length of 3 keeps the embedded zero byte; taken as a C string, the text would
    // end after "a".
    stack.pushString(std::string_view("a\0b", 3));
    // A null C string still takes up an argument position and arrives as nil.
    stack.pushString(static_cast<const char*>(nullptr));
    stack.executeFunctionByHandler(handle, 7);
    // The comparison is done in Lua, where the types of the values count as well. The closing "and
    // 1 or 0" is needed because lua_tonumber reads a boolean as 0.
    stack.executeString("ok = n == 7 and seen[1] == -4 and seen[2] == 2^40 and seen[3] == 0.25 and "
                        "seen[4] == true and seen[5] == 'text' and seen[6] == 'a\\0b' and seen[7] == nil "
                        "and 1 or 0");
    EXPECT_EQ(globalNumber(stack, "ok"), 1);
}

TEST(LuaStack, HandleNamingNoFunctionLogsAndDropsTheArguments)
{
    LuaStack stack;
    stack.executeString("function f() called = 1 end");
    const int handle = handleOf(stack, "f");
    // From here on the handle is a stale one: it did name f, but f must no longer be reachable
    // through it.
    stack.removeFunctionByHandler(handle);
    LogCapture log;
    stack.pushInt(1);
    stack.pushInt(2);
    // The two pushed values have to be removed although nothing runs; the depth check below covers
    // this.
    EXPECT_EQ(stack.executeFunctionByHandler(handle, 2), 0);
    EXPECT_EQ(stack.executeFunctionByHandler(12345, 0), 0);
    EXPECT_EQ(lua_gettop(stack.getLuaState()), 0);
    EXPECT_EQ(log.count("does not reference a Lua function"), 2u);
    EXPECT_EQ(globalNumber(stack, "called"), 0);
}

TEST(LuaStack, RuntimeErrorWithoutTracebackIsLoggedAndSwallowed)
{
    LuaStack stack;
    // Lua takes a chunk name that starts with '@' as a file name and drops the '@'. The error is
    // raised on the second line of the chunk, which gives the "handlers.lua:2:" expected in the
    // log.
    stack.executeString("function f()\n  error('boom')\nend", "@handlers.lua");
    const int handle = handleOf(stack, "f");
    LogCapture log;
    stack.pushInt(1);
    EXPECT_EQ(stack.executeFunctionByHandler(handle, 1), 0);
    EXPECT_EQ(lua_gettop(stack.getLuaState()), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "[LUA ERROR] handlers.lua:2: boom");
}

// When a script defines __G__TRACKBACK__, that function receives the error message and the stack
// logs nothing itself. The string it returns does not become the result of the call, which is
// still 0.
TEST(LuaStack, RuntimeErrorGoesToTheScriptsTracebackHandler)
{
    LuaStack stack;
    // Level 0 makes error() leave out the position, so the handler sees exactly "boom".
    stack.executeString("function __G__TRACKBACK__(msg) caught = msg return 'handled' end\n"
                        "function f() error('boom', 0) end");
    const int handle = handleOf(stack, "f");
    LogCapture log;
    EXPECT_EQ(stack.executeFunctionByHandler(handle, 0), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(lua_gettop(stack.getLuaState()), 0);
    lua_getglobal(stack.getLuaState(), "caught");
    EXPECT_STREQ(lua_tostring(stack.getLuaState(), -1), "boom");
}

TEST(LuaStack, FailingTracebackHandlerIsLogged)
{
    LuaStack stack;
    // The handler raises an error of its own, so the script cannot report the failure; the stack
    // must then log it, once, and still clean up.
    stack.executeString("function __G__TRACKBACK__(msg) error('again') end\nfunction f() error('boom') end");
    LogCapture log;
    EXPECT_EQ(stack.executeFunctionByHandler(handleOf(stack, "f"), 0), 0);
    EXPECT_EQ(log.count("[LUA ERROR] "), 1u);
    EXPECT_EQ(lua_gettop(stack.getLuaState()), 0);
}

TEST(LuaStack, GlobalFunctionCall)
{
    LuaStack stack;
    stack.executeString("function greet(s) said = s return 3 end");
    // The argument is on the stack before the function is looked up by name, so the call has to
    // place the function beneath it; Lua expects a function below its arguments.
    stack.pushString("hi");
    EXPECT_EQ(stack.executeGlobalFunction("greet", 1), 3);
    LogCapture log;
    // A failed lookup must drop the argument too, otherwise "lost" would stay on the stack.
    stack.pushString("lost");
    EXPECT_EQ(stack.executeGlobalFunction("missing", 1), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] name 'missing' does not represent a Lua function"));
    EXPECT_EQ(lua_gettop(stack.getLuaState()), 0);
}

TEST(LuaStack, ScriptFilesRunAndReportTheirErrors)
{
    testsupport::TempDir dir;
    // The file starts with a UTF-8 byte order mark, which has to be skipped because it is not
    // valid Lua. The script sets value to 41 and returns 42.
    const std::string ok = dir.write("ok.lua", "\xEF\xBB\xBFvalue = 41 return value + 1");
    // This one fails to compile, so none of it runs and value keeps the 41 set by the good file.
    const std::string bad = dir.write("bad.lua", "value = = 1");
    LuaStack stack;
    EXPECT_EQ(stack.executeScriptFile(ok), 42);
    LogCapture log;
    EXPECT_EQ(stack.executeScriptFile(bad), 0);
    EXPECT_EQ(stack.executeScriptFile(dir.str() + "none.lua"), 0);
    // A directory is no script either. With the syntax error and the absent file, that makes three
    // failures and three log lines.
    EXPECT_EQ(stack.executeScriptFile(dir.str()), 0);
    ASSERT_EQ(log.lines().size(), 3u);
    // rfind with a start position of 0 can match at the beginning only, so this tests for a
    // prefix.
    EXPECT_EQ(log.lines()[0].rfind("[LUA ERROR] ", 0), 0u);
    EXPECT_NE(log.lines()[0].find("bad.lua:1:"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("cannot open script file"), std::string::npos);
    EXPECT_EQ(globalNumber(stack, "value"), 41);
}

TEST(LuaStack, RequireFindsModulesAlongTheSearchPaths)
{
    testsupport::TempDir dir;
    // The module counts how often its body runs. The second require must take the result from
    // Lua's table of loaded modules, which keeps loads at 1.
    dir.write("game/util.lua", "loads = (loads or 0) + 1 return { twice = function(x) return 2 * x end }");
    // Dots in a module name become folders, and game.ui is found through the init.lua in its
    // folder.
    dir.write("game/ui/init.lua", "return 'ui'");
    dir.write("broken.lua", "return {");
    LuaStack stack;
    stack.addSearchPath(dir.str());
    stack.executeString("local u = require 'game.util' require 'game.util' r = u.twice(21)\n"
                        "ui = require 'game.ui'");
    EXPECT_EQ(globalNumber(stack, "r"), 42);
    EXPECT_EQ(globalNumber(stack, "loads"), 1);
    // pcall turns the two require errors into global strings. A module that is nowhere must list
    // the files tried, while one that exists but does not compile must name that file and the
    // error.
    stack.executeString("ok, missing = pcall(require, 'nowhere.mod')\nok2, broken = pcall(require, 'broken')");
    lua_State* L = stack.getLuaState();
    lua_getglobal(L, "missing");
    const std::string missing = lua_tostring(L, -1);
    lua_getglobal(L, "broken");
    const std::string broken = lua_tostring(L, -1);
    lua_getglobal(L, "ui");
    EXPECT_STREQ(lua_tostring(L, -1), "ui");
    EXPECT_NE(missing.find("no file '" + dir.str() + "nowhere/mod.lua'"), std::string::npos) << missing;
    EXPECT_NE(broken.find("error loading module 'broken' from file '" + dir.str() + "broken.lua'"),
              std::string::npos)
        << broken;
}

TEST(LuaStack, PackedScriptsRunAndRequireThroughTheFileUtilities)
{
    const std::map<std::string, std::string> packed = {
        {"#assets/script/launcher.lua", "local m = require 'assets.script.menu' started = m.name"},
        {"#assets/script/menu.lua", "return { name = 'menu' }"},
    };
    engine::FileUtils& files = engine::FileUtils::getInstance();
    // The first hook turns a file name into a pack key, or an empty string when the pack lacks it;
    // the second turns that key into the bytes. For example, "assets/script/menu.lua" becomes
    // "#assets/script/menu.lua", and its contents follow from the map.
    files.setPackHooks({[&](const std::string& name) {
                            const std::string key = "#" + name;
                            return packed.count(key) ? key : std::string();
                        },
                        [&](const std::string& key, bool) -> std::optional<engine::Data> {
                            const auto found = packed.find(key);
                            if (found == packed.end())
                                return std::nullopt;
                            return engine::Data(found->second.begin(), found->second.end());
                        }});
    LuaStack stack;
    stack.executeScriptFile("assets/script/launcher.lua");
    // The hooks refer to the local map, and the FileUtils instance outlives this test, so they
    // must be taken out before the map is destroyed.
    files.setPackHooks({});
    lua_getglobal(stack.getLuaState(), "started");
    EXPECT_STREQ(lua_tostring(stack.getLuaState(), -1), "menu");
}

TEST(LuaStack, PrintWritesLinesToStandardOutput)
{
    LuaStack stack;
    // Capturing has to start before the script prints. Values are joined by tabs and each print
    // ends its line, so the bare print() adds an empty one.
    testing::internal::CaptureStdout();
    stack.executeString("print('a', 1, nil, true) print()");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\t1\tnil\ttrue\n\n");
}

TEST(LuaStack, HandlesArePositiveAndDistinct)
{
    LuaStack stack;
    stack.executeString("function f() end");
    // Retaining the same function twice gives two independent handles, so one owner can remove its
    // handle without disturbing the other.
    const int first = handleOf(stack, "f");
    const int second = handleOf(stack, "f");
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    stack.pushInt(3);
    // The value on top is a number, and 0 is the answer for something that is no function. This is
    // why real handles must be positive.
    EXPECT_EQ(stack.retainFunction(-1), 0);
    stack.removeFunctionByHandler(first);
    EXPECT_FALSE(stack.hasFunction(first));
    EXPECT_TRUE(stack.hasFunction(second));
}

TEST(LuaStack, JavaBridgeRetainCountsReleaseTheHandleAtZero)
{
    LuaStack stack;
    stack.executeString("function f() end");
    const int handle = handleOf(stack, "f");
    auto& bridge = stack.javaBridge();
    // A new handle already counts as one reference, so the first retain reports 2. The counts then
    // run 3, 2, 1, and the release that reaches 0 removes the function.
    EXPECT_EQ(bridge.retainLuaFunction(handle), 2);
    EXPECT_EQ(bridge.retainLuaFunction(handle), 3);
    EXPECT_EQ(bridge.releaseLuaFunction(handle), 2);
    EXPECT_EQ(bridge.releaseLuaFunction(handle), 1);
    EXPECT_TRUE(stack.hasFunction(handle));
    EXPECT_EQ(bridge.releaseLuaFunction(handle), 0);
    EXPECT_FALSE(stack.hasFunction(handle));
    // A released handle cannot be revived: retaining or releasing it again reports 0.
    EXPECT_EQ(bridge.retainLuaFunction(handle), 0);
    EXPECT_EQ(bridge.releaseLuaFunction(handle), 0);
    for (int none : {0, -1})
        EXPECT_EQ(bridge.retainLuaFunction(none), 0);
}

TEST(LuaStack, FromStateFindsTheStackFromAnyThread)
{
    LuaStack stack;
    // A coroutine has its own lua_State but shares the registry and globals with the main one. The
    // thread stays on the main stack, which keeps it from being collected during the checks.
    lua_State* thread = lua_newthread(stack.getLuaState());
    EXPECT_EQ(LuaStack::fromState(stack.getLuaState()), &stack);
    EXPECT_EQ(LuaStack::fromState(thread), &stack);
}

TEST(LuaStack, EveryFailedRunIsKnownAndEachDistinctErrorIsLoggedOnce)
{
    LuaStack stack;
    struct Case {
        const char* code;
        bool failed;
    };
    // The successful runs at both ends show that the flag is not merely set by errors but cleared
    // again: "return nil" follows three failures and must read as a success.
    const Case cases[] = {
        {"return 0", false},
        {"x = = 1", true},
        {"error('boom')", true},
        {"local t = nil return t.x", true},
        {"return nil", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        stack.executeString(c.code);
        EXPECT_EQ(stack.lastCallFailed(), c.failed);
    }
    stack.executeScriptFile("no/such/script.lua");
    EXPECT_TRUE(stack.lastCallFailed());

    stack.executeString("function fails() error('again') end");
    const int handle = handleOf(stack, "fails");
    // Capturing starts here so that the errors of the table above do not appear in the exact list
    // of lines below.
    LogCapture log;
    // Five identical errors give one line at once, and the other four are only counted. The count
    // is written when a different error arrives, just before that error's own line.
    for (int i = 0; i < 5; ++i)
        stack.executeFunctionByHandler(handle, 0);
    EXPECT_EQ(log.count("again"), 1u);
    EXPECT_EQ(log.levelOf("again"), engine::LogLevel::Error);
    stack.executeString("error('different')");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[LUA ERROR] [string \"[string]\"]:1: again",
                                                     "[LUA ERROR] the error above happened 4 more times",
                                                     "[LUA ERROR] [string \"[string]\"]:1: different"}));
}
