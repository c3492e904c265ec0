#pragma once
// Script module `battle`: skill data access, behaviour trees, action conditions, dungeons and stories.

struct lua_State;

void lua_register_battle(lua_State* L);
