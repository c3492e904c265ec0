#pragma once
// The game's script API: every script module registered into the VM in the fixed module order.

struct lua_State;

// Registers the modules, then hands the VM to CVarMgr (called once, before the launcher script).
void registerScriptModules(lua_State* L);
