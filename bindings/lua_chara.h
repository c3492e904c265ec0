#pragma once
// The script module `chara`: the character manager and the character class chain.

struct lua_State;

void lua_register_chara(lua_State* L);
