#pragma once
// Script module `loader`: updates, version check and launch, the loaders and resource lifetime.

struct lua_State;

void lua_register_loader(lua_State* L);
