/*
 * Gives scripts CLuaFunction:create, which takes a Lua function and returns a number for it. The
 * handler checks the class table, then the argument count, then the argument type, and calls C++
 * only after all three.
 */
#include "bindings/lua_luaFunction.h"

#include "bindings/binder/Binder.h"
#include "FrameWork/FW_FrameWork/CLuaFunction.h"
#include "engine/base/Log.h"
#include "engine/script/BindingErrors.h"

namespace {

const char* const kCreateTypeError = "#ferror in function 'lua_luaFunction_CLuaFunction_create'.";

// Written by hand: a wrong argument count is only logged, and the argument must be a function.
int lua_luaFunction_CLuaFunction_create(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertable(L, 1, "CLuaFunction", 0, &error))
        engine::raiseBindingError(L, kCreateTypeError, &error);
    // Slot 1 holds the class table, so CLuaFunction:create(f) has a stack top of 2 and gives argc
    // 1.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        engine::log("%s has wrong number of arguments: %d, was expecting %d\n", "CLuaFunction:create", argc, 1);
        // Zero results: the script receives nothing.
        return 0;
    }
    if (!lua_isfunction(L, 2)) {
        error = {2, 0, "LUA_FUNCTION"};
        engine::raiseBindingError(L, kCreateTypeError, &error);
    }
    lua_pushnumber(L, CLuaFunction::create(L, 2));
    return 1;
}

} // namespace

void lua_register_luaFunction(lua_State* L)
{
    binder::Module luaFunction(L, "luaFunction");
    luaFunction.cls<CLuaFunction>("CLuaFunction").raw("create", &lua_luaFunction_CLuaFunction_create);
}
