#pragma once
// The process-wide script engine: one VM (a LuaStack) for the application's lifetime, main thread only.

#include "engine/script/LuaStack.h"

#include <string>

namespace engine {

class LuaEngine {
public:
    // Created (opening the VM) on first use.
    static LuaEngine* getInstance();
    // Closes the VM; a later getInstance() opens a fresh one.
    static void destroyInstance();

    LuaStack* getLuaStack() { return &_stack; }
    int executeString(const std::string& code) { return _stack.executeString(code); }
    int executeScriptFile(const std::string& filename) { return _stack.executeScriptFile(filename); }
    int executeGlobalFunction(const char* name) { return _stack.executeGlobalFunction(name); }

private:
    LuaEngine() = default;
    LuaStack _stack;
};

} // namespace engine
