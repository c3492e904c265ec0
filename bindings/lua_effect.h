#pragma once
// Script module `effect`: parallax data and layers, advanced effects, skeletons and the simple
// effects with their manager.

struct lua_State;

void lua_register_effect(lua_State* L);
