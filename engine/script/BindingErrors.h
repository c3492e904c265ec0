#pragma once
// The binding layer's error state: the text of the latest binding error, flagged until reported.

#include <string>

struct lua_State;
struct tolua_Error;

namespace engine {

// Stores the error text (with the script's source position), sets the flag, then raises
// `message` as the script error. `error` describes the failed type check of a "#f"/"#v" message.
[[noreturn]] void raiseBindingError(lua_State* L, const char* message, const tolua_Error* error);

// 1 while a binding error waits to be reported, else 0.
int bindingErrorFlag();
// The text of the latest binding error (a later error overwrites it).
const std::string& bindingErrorText();
void clearBindingErrorFlag();

} // namespace engine
