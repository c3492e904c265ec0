/*
 * Looks up the script stack that owns the Lua state and leaves the retaining and numbering of
 * functions to it.
 */
#include "FrameWork/FW_FrameWork/CLuaFunction.h"

#include "engine/base/Log.h"
#include "engine/script/LuaStack.h"

int CLuaFunction::create(lua_State* L, int index)
{
    engine::LuaStack* stack = engine::LuaStack::fromState(L);
    if (!stack) {
        engine::log("<CLuaFunction>create: the state belongs to no script engine");
        return 0;
    }
    return stack->retainFunction(L, index);
}
