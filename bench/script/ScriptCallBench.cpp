#include "bindings/ScriptModules.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptCall.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {

constexpr int kCallsPerRun = 1000;

int retainGlobal(engine::LuaStack& stack, const char* name)
{
    lua_getglobal(stack.getLuaState(), name);
    const int handle = stack.retainFunction(-1);
    lua_pop(stack.getLuaState(), 1);
    return handle;
}

constexpr const char* kAdd = "function add(a, b) return a + b end";

// Calling back a script function with two numbers pushed first, as the Java-bridge entry points do.
void BM_ExecuteFunctionByHandler(benchmark::State& state)
{
    engine::LuaStack stack;
    stack.executeString(kAdd);
    const int handle = retainGlobal(stack, "add");
    for (auto _ : state) {
        stack.pushNumber(1.5);
        stack.pushNumber(2.5);
        benchmark::DoNotOptimize(stack.executeFunctionByHandler(handle, 2));
    }
}
BENCHMARK(BM_ExecuteFunctionByHandler);

// The managers' callback: callScriptHandler with two integers, the stack left as it was.
void BM_CallScriptHandler(benchmark::State& state)
{
    engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
    stack->executeString(kAdd);
    const int handle = retainGlobal(*stack, "add");
    for (auto _ : state)
        engine::callScriptHandler(handle, 1, 2);
    engine::LuaEngine::destroyInstance();
}
BENCHMARK(BM_CallScriptHandler);

// A run of calls sharing one message handler on the stack, as the frame loop calls its handlers.
void BM_HandlerCallsRun(benchmark::State& state)
{
    engine::LuaStack stack;
    stack.executeString(kAdd);
    const int handle = retainGlobal(stack, "add");
    engine::HandlerCalls calls(stack);
    for (auto _ : state)
        benchmark::DoNotOptimize(calls.callForInt(handle, 2, [](engine::LuaStack& s) {
            s.pushNumber(1.5);
            s.pushNumber(2.5);
        }));
}
BENCHMARK(BM_HandlerCallsRun);

int passMessage(lua_State*) { return 1; }

// The reference: the same function through a registry reference and lua_pcall with a message
// handler, pushed for each call (range 0) or kept on the stack between calls (range 1); the first
// result read as an integer.
void BM_RawProtectedCall(benchmark::State& state)
{
    const bool keepHandler = state.range(0) != 0;
    engine::LuaStack stack;
    lua_State* L = stack.getLuaState();
    stack.executeString(kAdd);
    lua_pushcfunction(L, &passMessage);
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "add");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (keepHandler)
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    const int base = lua_gettop(L);
    for (auto _ : state) {
        if (!keepHandler)
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        const int handlerIndex = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1.5);
        lua_pushnumber(L, 2.5);
        lua_pcall(L, 2, 1, handlerIndex);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_settop(L, base);
    }
}
BENCHMARK(BM_RawProtectedCall)->Arg(0)->Arg(1);

int emptyFunction(lua_State*) { return 0; }

// Runs the script loop `body` (kCallsPerRun calls of one function) per iteration.
void runScriptLoop(benchmark::State& state, engine::LuaStack& stack, const char* body)
{
    stack.executeString(std::string("function loop(n) ") + body + " end");
    lua_State* L = stack.getLuaState();
    for (auto _ : state) {
        lua_getglobal(L, "loop");
        lua_pushinteger(L, kCallsPerRun);
        lua_call(L, 1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

// A bound static method with two integer arguments and an integer result.
void BM_BoundStaticMethodCall(benchmark::State& state)
{
    engine::LuaStack stack;
    registerScriptModules(stack.getLuaState());
    runScriptLoop(state, stack, "local C = CUtilDelegate for i = 1, n do C:bit_and(i, 3) end");
}
BENCHMARK(BM_BoundStaticMethodCall);

// The reference: an empty C function, reached and called the same way.
void BM_EmptyCFunctionCall(benchmark::State& state)
{
    engine::LuaStack stack;
    lua_State* L = stack.getLuaState();
    lua_newtable(L);
    lua_pushcfunction(L, &emptyFunction);
    lua_setfield(L, -2, "bit_and");
    lua_setglobal(L, "Empty");
    runScriptLoop(state, stack, "local C = Empty for i = 1, n do C:bit_and(i, 3) end");
}
BENCHMARK(BM_EmptyCFunctionCall);

// A bound instance method without arguments, for comparison with the static one.
void BM_BoundInstanceMethodCall(benchmark::State& state)
{
    engine::LuaStack stack;
    registerScriptModules(stack.getLuaState());
    runScriptLoop(state, stack, "local a = ArrayDelegate:new() for i = 1, n do a:count() end");
}
BENCHMARK(BM_BoundInstanceMethodCall);

} // namespace

BENCHMARK_MAIN();
