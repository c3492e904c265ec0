#pragma once
// Script module `loader`: version check, launch flow, update installation and the loaders.

struct lua_State;

void lua_register_loader(lua_State* L);
