#pragma once
// Gives scripts integer handles for their functions, which native code stores and calls back.

struct lua_State;

class CLuaFunction {
public:
    // Retains the function at `index` of `L` in the script engine's handler registry and returns
    // its handle; 0 when the value is not a function or `L` belongs to no script engine.
    static int create(lua_State* L, int index);
};
