#pragma once
// The binder's run-time part: one binding per script function, and the checks every call makes
// (class of the first argument, live native object, argument count) with their error texts.

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace binder::detail {

// Results of an invoker besides a result count.
inline constexpr int kInvalidArguments = -1;
inline constexpr int kNativeException = -2;

// Converts the arguments, makes the call and pushes the results; `function` holds the C++
// function pointer, `self` the native object (null for static functions).
using Invoker = int (*)(lua_State* L, const void* function, void* self);

inline constexpr size_t kFunctionStorage = 16;

struct Overload {
    int arity = 0;
    Invoker invoke = nullptr;
    alignas(std::max_align_t) unsigned char function[kFunctionStorage] = {};
};

enum class CallKind { Instance, Static, Constructor };

struct Binding {
    CallKind kind = CallKind::Instance;
    const char* className = nullptr;
    const void* classTable = nullptr; // tables do not move: one pointer compare finds the exact class
    std::string functionName;  // "lua_<module>_<Class>_<method>"
    std::string qualifiedName; // "Class:method", as the argument-count error names it
    std::string typeErrorText;
    std::string invalidObjectText;
    std::string invalidArgumentsText;
    std::vector<Overload> overloads;
};

// The binding function name is "lua_" + module + "_" + class + "_" + method.
Binding makeBinding(CallKind kind, const char* module, const char* className, const char* method);

// Stores `binding` in the class table of `className` under `name` as a script function.
void addBinding(lua_State* L, const char* className, const char* name, Binding&& binding);
void addFunction(lua_State* L, const char* className, const char* name, lua_CFunction function);

// Declares a script class in the global namespace, with its base class name (or null) and the
// collector that deletes script-owned objects (or null).
void declareClass(lua_State* L, const char* name, const char* base, lua_CFunction collector);

// The message of the latest exception a native call threw (reported as a binding error).
void setNativeException(const char* what);

} // namespace binder::detail
