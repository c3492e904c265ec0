#pragma once
// Calls a script function by its handle (from CLuaFunction:create) with a few plain arguments.

#include "engine/script/LuaStack.h"

#include <functional>
#include <string>

namespace engine {

// Handles are positive; -1 (and anything below 1) names no function.
inline bool isScriptHandler(int handle) { return handle > 0; }

// Pushes with `push`, calls the handle with `count` arguments and leaves the script stack as it
// was (the caller may itself be running inside a script call). Nothing when the handle names none;
// an error inside the function is logged by the script engine.
void callScriptWith(int handle, int count, const std::function<void(LuaStack&)>& push);

namespace detail {
inline void pushScriptArgument(LuaStack& stack, int value) { stack.pushInt(value); }
inline void pushScriptArgument(LuaStack& stack, float value) { stack.pushFloat(value); }
inline void pushScriptArgument(LuaStack& stack, const std::string& value) { stack.pushString(std::string_view(value)); }
} // namespace detail

// The arguments are pushed in order: integers and floats as numbers, strings as strings.
template <typename... Args>
void callScriptHandler(int handle, const Args&... args)
{
    callScriptWith(handle, int(sizeof...(Args)),
                   [&](LuaStack& stack) { (detail::pushScriptArgument(stack, args), ...); });
}

} // namespace engine
