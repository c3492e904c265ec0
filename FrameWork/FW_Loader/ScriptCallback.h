#pragma once
// How the loading managers call back into the scripts: a script function handle with arguments.

#include "engine/script/LuaStack.h"

#include <functional>
#include <string>

namespace loader {

// Handles are positive; -1 (and anything below 1) names no callback.
inline bool isScriptCallback(int handle) { return handle > 0; }

// Pushes with `push`, calls the handle with `count` arguments and leaves the script stack as it
// was (a manager may itself be running inside a script call). Nothing when the handle names none.
void callScriptWith(int handle, int count, const std::function<void(engine::LuaStack&)>& push);

namespace detail {
inline void pushArgument(engine::LuaStack& stack, int value) { stack.pushInt(value); }
inline void pushArgument(engine::LuaStack& stack, const std::string& value)
{
    stack.pushString(std::string_view(value));
}
} // namespace detail

// The arguments are pushed in order: integers as numbers, strings as strings.
template <typename... Args>
void callScript(int handle, const Args&... args)
{
    callScriptWith(handle, int(sizeof...(Args)),
                   [&](engine::LuaStack& stack) { (detail::pushArgument(stack, args), ...); });
}

} // namespace loader
