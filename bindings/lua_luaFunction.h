#pragma once
// Script module `luaFunction`: CLuaFunction.

struct lua_State;

void lua_register_luaFunction(lua_State* L);
