#pragma once
// Script module `util`: the script bridge helpers (CUtilDelegate, CLuaErrorUtil, ArrayDelegate).

struct lua_State;

void lua_register_util(lua_State* L);
