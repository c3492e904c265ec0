#include "bindings/ScriptModules.h"
#include "engine/script/LuaStack.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {

constexpr int kCallsPerRun = 1000;

// Calling back a script function with two numbers, as the managers do every frame.
void BM_ExecuteFunctionByHandler(benchmark::State& state)
{
    engine::LuaStack stack;
    stack.executeString("function add(a, b) return a + b end");
    lua_getglobal(stack.getLuaState(), "add");
    const int handle = stack.retainFunction(-1);
    lua_pop(stack.getLuaState(), 1);
    for (auto _ : state) {
        stack.pushNumber(1.5);
        stack.pushNumber(2.5);
        benchmark::DoNotOptimize(stack.executeFunctionByHandler(handle, 2));
    }
}
BENCHMARK(BM_ExecuteFunctionByHandler);

// The reference: the same function through a registry reference and a bare lua_pcall.
void BM_RawProtectedCall(benchmark::State& state)
{
    engine::LuaStack stack;
    lua_State* L = stack.getLuaState();
    stack.executeString("function add(a, b) return a + b end");
    lua_getglobal(L, "add");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1.5);
        lua_pushnumber(L, 2.5);
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_RawProtectedCall);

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
