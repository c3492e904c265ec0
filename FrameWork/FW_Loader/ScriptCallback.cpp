/*
 * Calls a script function by its handle, with the arguments pushed by a function the caller
 * supplies.
 */
#include "FrameWork/FW_Loader/ScriptCallback.h"

#include "engine/script/LuaEngine.h"

#include <lua.hpp>

namespace loader {

void callScriptWith(int handle, int count, const std::function<void(engine::LuaStack&)>& push)
{
    if (!isScriptCallback(handle))
        return;
    engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // Taken before push, so that the final lua_settop drops both leftover arguments and any
    // results of the call.
    const int top = lua_gettop(L);
    push(*stack);
    stack->executeFunctionByHandler(handle, count);
    lua_settop(L, top);
}

} // namespace loader
