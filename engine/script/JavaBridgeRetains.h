#pragma once
// Retain counts the Java side holds on script function handles; the last release frees the handle.

#include <unordered_map>

namespace engine {

class LuaStack;

class JavaBridgeRetains {
public:
    explicit JavaBridgeRetains(LuaStack& stack) : _stack(stack) {}

    // A handle counts one reference (its creator's) until the Java side retains it. Both return
    // the count after the change; a handle of 0 or less, or one naming no function, does nothing.
    int retainLuaFunction(int handle);
    int releaseLuaFunction(int handle);
    int retainCount(int handle) const;

private:
    LuaStack& _stack;
    std::unordered_map<int, int> _counts;
};

} // namespace engine
