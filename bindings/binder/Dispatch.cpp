/*
 * Registers C++ methods in tolua class tables and runs them when a script calls. addBinding moves
 * a Binding into a userdata that becomes the closure's upvalue; on a call, the dispatcher fetches
 * it, checks the first argument, and invoke picks the overload by argument count. Classes must be
 * declared before their methods are added, because the class metatable is looked up by name.
 * Failures come back as result codes and are raised after the overload has returned, with texts
 * mostly prepared at registration.
 */
#include "bindings/binder/Dispatch.h"

#include "bindings/binder/Convert.h"
#include "engine/base/Log.h"
#include "engine/script/BindingErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace binder::detail {

namespace {

const char* const kBindingMetatable = "binder.Binding";
// Carries an exception's text from where it was caught to where it is raised as a script error;
// the next exception overwrites it.
std::string g_nativeException;

// Valid just inside closures made by addBinding, which store the Binding as upvalue 1.
Binding& bindingOf(lua_State* L) { return *static_cast<Binding*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Lua frees the userdata block itself but knows nothing of the strings and overload list inside,
// so the destructor must run here.
int destroyBinding(lua_State* L)
{
    static_cast<Binding*>(lua_touserdata(L, 1))->~Binding();
    return 0;
}

// The exact class is one comparison; derived classes and everything else go to tolua's checks.
bool selfIsInstance(lua_State* L, const Binding& b, tolua_Error* error)
{
    // lua_getmetatable pushes nothing when there is no metatable, so the pop belongs inside the
    // branch.
    if (lua_getmetatable(L, 1)) {
        const bool exact = lua_topointer(L, -1) == b.classTable;
        lua_settop(L, -2);
        if (exact)
            return true;
    }
    return tolua_isusertype(L, 1, b.className, 0, error);
}

// Static calls use the colon form too, which puts the class table in slot 1. A derived class's
// table fails the pointer comparison and is accepted by tolua's check.
bool selfIsClassTable(lua_State* L, const Binding& b, tolua_Error* error)
{
    return lua_topointer(L, 1) == b.classTable || tolua_isusertable(L, 1, b.className, 0, error);
}

// The first overload with exactly this arity wins; argument types play no part in the choice.
const Overload* overloadFor(const Binding& b, int argc)
{
    for (const Overload& overload : b.overloads)
        if (overload.arity == argc)
            return &overload;
    return nullptr;
}

[[noreturn]] void raiseArgumentCount(lua_State* L, const Binding& b, int argc)
{
    // Instance methods and constructors end with " \n", static methods with "\n".
    const char* pattern = b.kind == CallKind::Static ? "%s has wrong number of arguments: %d, was expecting %d\n"
                                                     : "%s has wrong number of arguments: %d, was expecting %d \n";
    char message[512];
    // Names the first overload's arity as the expected one, so a binding needs at least one
    // overload. Long names are cut to fit the buffer.
    std::snprintf(message, sizeof message, pattern, b.qualifiedName.c_str(), argc, b.overloads.front().arity);
    engine::raiseBindingError(L, message, nullptr);
}

[[noreturn]] void raiseNativeException(lua_State* L, const Binding& b)
{
    char message[512];
    std::snprintf(message, sizeof message, "exception in function '%s': %s", b.functionName.c_str(),
                  g_nativeException.c_str());
    engine::raiseBindingError(L, message, nullptr);
}

int invoke(lua_State* L, const Binding& b, void* self)
{
    // Slot 1 holds the object or class table: obj:move(3, 4) has 3 stack values and 2 arguments.
    const int argc = lua_gettop(L) - 1;
    const Overload* overload = overloadFor(b, argc);
    if (!overload)
        raiseArgumentCount(L, b, argc);
    // Preset so that a caught exception, which skips the assignment, is reported below.
    int results = kNativeException;
    try {
        results = overload->invoke(L, overload->function, self);
    } catch (const std::exception& e) {
        // Only the text is recorded here; the script error is raised once the handler has ended
        // and the exception object is gone.
        setNativeException(e.what());
    }
    if (results == kInvalidArguments)
        engine::raiseBindingError(L, b.invalidArgumentsText.c_str(), nullptr);
    if (results == kNativeException)
        raiseNativeException(L, b);
    return results;
}

int dispatchInstance(lua_State* L)
{
    const Binding& b = bindingOf(L);
    tolua_Error error;
    if (!selfIsInstance(L, b, &error))
        engine::raiseBindingError(L, b.typeErrorText.c_str(), &error);
    // A userdata can pass the type check and still hold no C++ pointer, which gets its own
    // message.
    void* self = tolua_tousertype(L, 1, nullptr);
    if (!self)
        engine::raiseBindingError(L, b.invalidObjectText.c_str(), nullptr);
    return invoke(L, b, self);
}

int dispatchStatic(lua_State* L)
{
    const Binding& b = bindingOf(L);
    tolua_Error error;
    if (!selfIsClassTable(L, b, &error))
        engine::raiseBindingError(L, b.typeErrorText.c_str(), &error);
    // There is no object, so the overload is invoked with a null self.
    return invoke(L, b, nullptr);
}

void pushBindingMetatable(lua_State* L)
{
    // The metatable is pushed whether or not it existed, but the function returns nonzero just on
    // creation, so __gc is set once per Lua state.
    if (luaL_newmetatable(L, kBindingMetatable)) {
        lua_pushcfunction(L, &destroyBinding);
        lua_setfield(L, -2, "__gc");
    }
}

} // namespace

// Builds names and error texts once, so calls need not. Module "m", class "C" and method "f" give
// "C:f" and "lua_m_C_f". The className pointer is kept and must outlive the binding.
Binding makeBinding(CallKind kind, const char* module, const char* className, const char* method)
{
    Binding b;
    b.kind = kind;
    b.className = className;
    b.qualifiedName = std::string(className) + ":" + method;
    b.functionName = std::string("lua_") + module + "_" + className + "_" + method;
    b.typeErrorText = "#ferror in function '" + b.functionName + "'.";
    b.invalidObjectText = "invalid 'cobj' in function '" + b.functionName + "'";
    b.invalidArgumentsText = "invalid arguments in function '" + b.functionName + "'";
    return b;
}

void addBinding(lua_State* L, const char* className, const char* name, Binding&& binding)
{
    // Read before the binding is moved from.
    const bool isInstance = binding.kind == CallKind::Instance;
    luaL_getmetatable(L, className);
    // Remembered as the identity that the fast checks in the dispatchers compare against.
    binding.classTable = lua_topointer(L, -1);
    lua_pushstring(L, name);
    void* memory = lua_newuserdata(L, sizeof(Binding));
    // Constructed before the metatable is attached, so the collector can never destroy raw memory.
    new (memory) Binding(std::move(binding));
    pushBindingMetatable(L);
    lua_setmetatable(L, -2);
    // Takes the userdata off the stack as upvalue 1, which keeps the Binding alive as long as the
    // function.
    lua_pushcclosure(L, isInstance ? &dispatchInstance : &dispatchStatic, 1);
    // A raw store bypasses any __newindex handler on the class table.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Installs a plain Lua function with no Binding, so it gets none of the dispatchers' checks and
// must do its own.
void addFunction(lua_State* L, const char* className, const char* name, lua_CFunction function)
{
    luaL_getmetatable(L, className);
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void declareClass(lua_State* L, const char* name, const char* base, lua_CFunction collector)
{
    // Creates the metatable that tolua_cclass and addBinding look up by name, so it goes first.
    tolua_usertype(L, name);
    // Stores the class in the table on top of the stack, so a tolua module must be open. An empty
    // base name means no base.
    tolua_cclass(L, name, name, base ? base : "", collector);
}

void setNativeException(const char* what) { g_nativeException = what ? what : "exception"; }

bool parseInt64(const char* text, int64_t& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // Text must be consumed to its end: "12abc" is refused.
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

bool parseUInt64(const char* text, uint64_t& out)
{
    // strtoull would accept a minus sign and wrap the value, so it is refused up front.
    if (!text || !*text || *text == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

float rawFieldNumber(lua_State* L, int table, const char* key)
{
    // Resolved before the key is pushed; afterwards -1 would mean the key, not the table.
    const int index = absoluteIndex(L, table);
    lua_pushstring(L, key);
    lua_rawget(L, index);
    const float value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

void setFieldNumber(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    // The key and value lie above the table, which puts it at -3.
    lua_rawset(L, -3);
}

} // namespace binder::detail
