#pragma once
// The script module `sound`: voice chat and the sound manager.

struct lua_State;

void lua_register_sound(lua_State* L);
