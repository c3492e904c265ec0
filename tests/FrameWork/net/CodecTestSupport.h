#pragma once
// Helpers of the codec tests: byte strings written as hex ("00 0D 2B"), the encoder's output, and
// the texts that reach the scripts' message-error handler.

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/net/MsgCoder.h"
#include "engine/script/LuaEngine.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace codectest {

inline std::string hex(const std::string& text)
{
    std::string bytes;
    std::istringstream in(text);
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

inline std::string toHex(const std::string& bytes)
{
    std::string text;
    char part[4];
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", c);
        text += part;
    }
    return text;
}

// The message the shared encoder holds now, laid out with the given protocol and sequence.
inline std::string encoded(uint16_t protocol = 11015, uint8_t sequence = 0)
{
    uint32_t length = 0;
    const char* bytes = MsgCoder::GetInstance()->ToBinary(protocol, sequence, length);
    return bytes ? std::string(bytes, length) : std::string();
}

// Installs a script function as the message-error handler that collects the texts it receives.
class ScriptMsgErrors {
public:
    ScriptMsgErrors()
    {
        engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
        stack->executeString("codec_errors = {} "
                             "function on_codec_error(text) codec_errors[#codec_errors + 1] = text end");
        lua_getglobal(stack->getLuaState(), "on_codec_error");
        CLuaErrorUtil::instance()->setMsgErrorDelegate(stack->retainFunction(-1));
        lua_pop(stack->getLuaState(), 1);
    }
    ~ScriptMsgErrors()
    {
        CLuaErrorUtil::instance()->setMsgErrorDelegate(-1);
        engine::LuaEngine::destroyInstance();
    }
    ScriptMsgErrors(const ScriptMsgErrors&) = delete;
    ScriptMsgErrors& operator=(const ScriptMsgErrors&) = delete;

    std::vector<std::string> texts() const
    {
        lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
        std::vector<std::string> result;
        lua_getglobal(L, "codec_errors");
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            result.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return result;
    }
    std::string last() const
    {
        const auto all = texts();
        return all.empty() ? std::string() : all.back();
    }
    void clear() const { engine::LuaEngine::getInstance()->executeString("codec_errors = {}"); }
};

} // namespace codectest
