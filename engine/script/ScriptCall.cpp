/*
 * Wraps a call by handle so the script stack ends as it began; `push` must leave exactly `count`
 * values, which become the arguments.
 */
#include "engine/script/ScriptCall.h"

#include "engine/script/LuaEngine.h"

#include <lua.hpp>

namespace engine {

void callScriptWith(int handle, int count, const std::function<void(LuaStack&)>& push)
{
    if (!isScriptHandler(handle))
        return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    push(*stack);
    stack->executeFunctionByHandler(handle, count);
    lua_settop(L, top);
}

} // namespace engine
