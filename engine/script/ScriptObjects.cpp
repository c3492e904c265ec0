#include "engine/script/ScriptObjects.h"

#include "engine/base/Log.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// Names live for the process: bindings keep raw pointers to them.
const char* internName(const char* name)
{
    static std::unordered_set<std::string> names;
    return names.emplace(name).first->c_str();
}

std::unordered_map<std::type_index, const char*>& scriptTypes()
{
    static std::unordered_map<std::type_index, const char*> types;
    return types;
}

// Registry key of the tracked table (weak keys and values), which holds both
// lightuserdata(Ref*) -> userdata and userdata -> lightuserdata(Ref*).
const char kTrackedKey = 0;
// An idle thread of the tracking VM: the destroy hook may run while any coroutine is running (or
// inside a collector), so it works on a stack of its own.
lua_State* g_hookThread = nullptr;
int g_hookThreadRef = LUA_NOREF;

// Pushes the tracked table, or nil when this VM does not track objects.
void pushTrackedTable(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kTrackedKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Drops tolua's pointer -> userdata cache entry of this userdata, so a new object at the same
// address gets a userdata of its own. Expects the userdata on top of the stack.
void forgetBoxedPointer(lua_State* L, void* typed)
{
    const int userdata = lua_gettop(L);
    if (!lua_getmetatable(L, userdata))
        return;
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, typed);
        lua_rawget(L, -2);
        const bool boxed = lua_rawequal(L, -1, userdata);
        lua_pop(L, 1);
        if (boxed) {
            lua_pushlightuserdata(L, typed);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, userdata);
}

// Expects the userdata on top of the stack; leaves the stack as it was.
void clearUserdata(lua_State* L)
{
    void** slot = static_cast<void**>(lua_touserdata(L, -1));
    if (!slot || !*slot)
        return;
    forgetBoxedPointer(L, *slot);
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, *slot);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    *slot = nullptr;
}

void onTrackedObjectDestroyed(Ref* object)
{
    lua_State* L = g_hookThread;
    if (!L)
        return;
    const int top = lua_gettop(L);
    pushTrackedTable(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (lua_isuserdata(L, -1)) {
        clearUserdata(L);
        lua_pushnil(L);
        lua_rawset(L, -3); // tracked[userdata] = nil
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

// Leaves the userdata on top; false (nothing pushed) when the class is not declared.
bool pushUsertype(lua_State* L, void* object, const char* className)
{
    // tolua does not survive an undeclared class name.
    luaL_getmetatable(L, className);
    const bool declared = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!declared) {
        logWarning("<LuaStack>no script class '%s' to push an object as", className);
        return false;
    }
    tolua_pushusertype(L, object, className);
    return true;
}

} // namespace

void registerScriptType(const std::type_info& type, const char* className)
{
    scriptTypes()[std::type_index(type)] = internName(className);
}

const char* scriptTypeName(const std::type_info& type)
{
    const auto& types = scriptTypes();
    const auto found = types.find(std::type_index(type));
    return found == types.end() ? nullptr : found->second;
}

void openObjectTracking(lua_State* L)
{
    // One VM tracks at a time: the destroy hook is process-wide.
    if (g_hookThread)
        logWarning("<LuaStack>object tracking moves to a new VM; objects of the old one are no longer tracked");
    lua_pushlightuserdata(L, const_cast<char*>(&kTrackedKey));
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "kv");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    g_hookThread = lua_newthread(L);
    g_hookThreadRef = luaL_ref(L, LUA_REGISTRYINDEX);
    Ref::setTrackedDestroyHook(&onTrackedObjectDestroyed);
}

void closeObjectTracking(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kTrackedKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool tracking = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!tracking || !g_hookThread)
        return;
    lua_pushlightuserdata(L, const_cast<char*>(&kTrackedKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    Ref::setTrackedDestroyHook(nullptr);
    luaL_unref(L, LUA_REGISTRYINDEX, g_hookThreadRef);
    g_hookThread = nullptr;
    g_hookThreadRef = LUA_NOREF;
}

void pushTrackedObject(lua_State* L, Ref* object, void* typed, const char* className)
{
    if (!object || !typed || !className) {
        if (object)
            logWarning("<LuaStack>no script class for an object of type %s", typeid(*object).name());
        lua_pushnil(L);
        return;
    }
    pushTrackedTable(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        logWarning("<LuaStack>object of class '%s' pushed to a VM that does not track objects", className);
        lua_pushnil(L);
        return;
    }
    if (!pushUsertype(L, typed, className)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    object->markScriptTracked();
    // stack: tracked userdata
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -3);
    const bool known = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (!known) {
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        lua_pushvalue(L, -1);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void pushUnownedObject(lua_State* L, void* object, const char* className)
{
    if (!object || !className || !pushUsertype(L, object, className))
        lua_pushnil(L);
}

void pushOwnedObject(lua_State* L, void* object, const char* className)
{
    if (!object || !className || !pushUsertype(L, object, className)) {
        lua_pushnil(L);
        return;
    }
    tolua_register_gc(L, lua_gettop(L));
}

Ref* toTrackedObject(lua_State* L, int index)
{
    if (!lua_isuserdata(L, index) || lua_islightuserdata(L, index))
        return nullptr;
    const int absolute = index > 0 ? index : lua_gettop(L) + index + 1;
    pushTrackedTable(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushvalue(L, absolute);
    lua_rawget(L, -2);
    Ref* object = static_cast<Ref*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return object;
}

void invalidateScriptObject(lua_State* L, int index)
{
    if (!lua_isuserdata(L, index) || lua_islightuserdata(L, index))
        return;
    lua_pushvalue(L, index);
    clearUserdata(L);
    lua_pop(L, 1);
}

} // namespace engine
