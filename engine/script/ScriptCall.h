#pragma once
// Calls a script function by its handle (from CLuaFunction:create) with a few plain arguments.

#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// Handles are positive; -1 (and anything below 1) names no function.
inline bool isScriptHandler(int handle) { return handle > 0; }

// Calls by handle that share one message handler on the script stack: pushed when made, removed
// with everything above it when destroyed, so the stack is left as it was (the caller may itself
// be running inside a script call). Each call pushes the function and then its arguments in
// place, with no values moved and nothing allocated.
class HandlerCalls {
public:
    explicit HandlerCalls(LuaStack& stack) : _stack(stack), _frame(stack.pushCallFrame()) {}
    HandlerCalls() : HandlerCalls(*LuaEngine::getInstance()->getLuaStack()) {}
    ~HandlerCalls() { _stack.restoreTop(_frame - 1); }
    HandlerCalls(const HandlerCalls&) = delete;
    HandlerCalls& operator=(const HandlerCalls&) = delete;

    // Calls `handle` with the `count` values `push` pushes; errors inside the function are logged
    // by the script engine. A handle that names no function is logged and `push` is not run.
    template <typename Push>
    void call(int handle, int count, Push&& push)
    {
        run(handle, count, push, false);
    }
    // The same, returning the first result as an int (0 when there is none or the call failed).
    template <typename Push>
    int callForInt(int handle, int count, Push&& push)
    {
        return run(handle, count, push, true);
    }

private:
    template <typename Push>
    int run(int handle, int count, Push& push, bool wantResult)
    {
        if (!_stack.pushFunctionByHandler(handle))
            return 0;
        push(_stack);
        return _stack.callInFrame(_frame, count, wantResult);
    }

    LuaStack& _stack;
    int _frame;
};

// Pushes with `push`, calls the handle with `count` arguments and leaves the script stack as it
// was. Nothing when the handle names none.
template <typename Push>
void callScriptWith(int handle, int count, Push&& push)
{
    if (!isScriptHandler(handle))
        return;
    // A run of one call: the stack goes back in one step.
    LuaStack& stack = *LuaEngine::getInstance()->getLuaStack();
    const int frame = stack.pushCallFrame();
    if (stack.pushFunctionByHandler(handle)) {
        push(stack);
        stack.protectedCall(frame, count, false);
    }
    stack.restoreTop(frame - 1);
}

namespace detail {
inline void pushScriptArgument(LuaStack& stack, int value) { stack.pushInt(value); }
inline void pushScriptArgument(LuaStack& stack, int64_t value) { stack.pushLong(value); }
inline void pushScriptArgument(LuaStack& stack, float value) { stack.pushFloat(value); }
inline void pushScriptArgument(LuaStack& stack, std::string_view value) { stack.pushString(value); }
} // namespace detail

// The arguments are pushed in order: integers (64-bit ones exact up to 2^53) and floats as
// numbers, strings as strings.
template <typename... Args>
void callScriptHandler(int handle, const Args&... args)
{
    callScriptWith(handle, int(sizeof...(Args)),
                   [&](LuaStack& stack) { (detail::pushScriptArgument(stack, args), ...); });
}

} // namespace engine
