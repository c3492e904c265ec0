#pragma once
// Script module `frameWork`: the application facade, the display layers and the design resolution.

struct lua_State;

void lua_register_frameWork(lua_State* L);
