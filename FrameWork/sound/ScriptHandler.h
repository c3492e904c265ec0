#pragma once
// Calls a script function by its handle (from CLuaFunction:create) with a few plain arguments.

#include "engine/script/LuaEngine.h"

#include <string>

namespace sound {

// Handles are positive; -1 (and 0) mean that no handler is set.
inline bool isScriptHandler(int handler) { return handler > 0; }

inline void pushScriptArgument(engine::LuaStack& stack, int value) { stack.pushInt(value); }
inline void pushScriptArgument(engine::LuaStack& stack, const std::string& value) { stack.pushString(value); }

// Nothing happens without a handler. The call leaves the stack as it was, so it is safe inside a
// binding; an error inside the handler is logged by the script engine.
template <typename... Args>
void callScriptHandler(int handler, const Args&... args)
{
    if (!isScriptHandler(handler))
        return;
    engine::LuaStack& stack = *engine::LuaEngine::getInstance()->getLuaStack();
    (pushScriptArgument(stack, args), ...);
    stack.executeFunctionByHandler(handler, static_cast<int>(sizeof...(Args)));
}

} // namespace sound
