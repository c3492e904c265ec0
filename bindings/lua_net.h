#pragma once
// Script module `net`: the message codec classes and the network manager.

struct lua_State;

void lua_register_net(lua_State* L);
