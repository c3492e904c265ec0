#pragma once
// Receiver of script error texts that the engine hands to the game (installed on the LuaStack).

namespace engine {

class ScriptErrorDelegate {
public:
    virtual ~ScriptErrorDelegate() = default;
    virtual void catchErrorMsg(const char* text) = 0;
};

} // namespace engine
