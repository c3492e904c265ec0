/*
 * Turns a failed binding call into a Lua error and keeps a readable description for C++ code to
 * fetch. raiseBindingError first has the text built, with the script position in front, and stored
 * with a flag, then raises the error. Flag and text are globals shared by all Lua states; a new
 * error overwrites the text, and clearing the flag leaves it in place.
 */
#include "engine/script/BindingErrors.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdio>

namespace engine {

namespace {

int g_flag = 0;
std::string g_text;

// "chunk:line:" of the script code that called the binding, or "" when no script line is known.
std::string scriptPosition(lua_State* L)
{
    lua_Debug ar;
    // Level 0 is the running binding and level 1 its caller. The current line is -1 when the
    // caller has no line information, as with a C function.
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0) {
        char buffer[LUA_IDSIZE + 32];
        std::snprintf(buffer, sizeof buffer, "%s:%d:", ar.short_src, ar.currentline);
        return buffer;
    }
    return {};
}

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    // The first pass only measures. The second may write size + 1 bytes because the terminator
    // lands on the string's own; a negative length, meaning a formatting error, gives an empty
    // text.
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// A type error: "#f" names an argument, "#v" a value; the texts mirror tolua's own.
std::string typeErrorText(lua_State* L, const std::string& position, const char* message,
                          const tolua_Error* error)
{
    // Skips the two-character marker, so "#ferror in function 'x'." reads "error in function
    // 'x'.".
    const char* what = message + 2;
    const int index = error ? error->index : 0;
    const bool isArray = error && error->array;
    const char* expected = error && error->type ? error->type : "?";
    const int top = lua_gettop(L);
    // tolua_typename leaves its result on the Lua stack, so the stack is restored only after the
    // text has been formatted from it.
    const char* provided = tolua_typename(L, index);
    std::string text;
    const bool argument = message[1] == 'f';
    if (argument)
        text = isArray ? format("%s :argument #%d is array of '%s'; array of '%s' expected.", what,
                                index, provided, expected)
                       : format("%s :argument #%d is '%s'; '%s' expected.\n", what, index, provided,
                                expected);
    else
        text = isArray ? format("%s :value is array of '%s'; array of '%s' expected.\n", what,
                                provided, expected)
                       : format("%s :value is '%s'; '%s' expected.\n", what, provided, expected);
    lua_settop(L, top);
    return position.empty() ? text : position + " " + text;
}

void recordBindingError(lua_State* L, const char* message, const tolua_Error* error)
{
    const std::string position = scriptPosition(L);
    // The second character is read only after a '#', so an empty message is valid; a null one is
    // not.
    const bool typeError = message[0] == '#' && (message[1] == 'f' || message[1] == 'v');
    if (typeError)
        g_text = typeErrorText(L, position, message, error);
    else
        g_text = position.empty() ? std::string(message) : position + " " + message;
    g_flag = 1;
}

} // namespace

void raiseBindingError(lua_State* L, const char* message, const tolua_Error* error)
{
    // Every C++ temporary lives inside recordBindingError, so nothing is skipped by the raise.
    recordBindingError(L, message, error);
    // Lua receives the message as passed in, marker included; the formatted text is available only
    // through bindingErrorText.
    lua_pushstring(L, message);
    lua_error(L);
    __builtin_unreachable();
}

int bindingErrorFlag() { return g_flag; }
const std::string& bindingErrorText() { return g_text; }
void clearBindingErrorFlag() { g_flag = 0; }

} // namespace engine
