#pragma once
// Script module `gamescene`: the map, its camera, its units and the map resource links.

struct lua_State;

void lua_register_gamescene(lua_State* L);
