#pragma once
// Native objects handed to scripts: the script class of each native type, and engine objects
// tracked so that a script never reaches one after it has been destroyed.

#include "engine/base/Ref.h"

#include <type_traits>
#include <typeinfo>

struct lua_State;

namespace engine {

// Records the script class of a native type (also used for the dynamic type of pushed objects).
void registerScriptType(const std::type_info& type, const char* className);
// The script class of a native type, or null when none is registered.
const char* scriptTypeName(const std::type_info& type);

// Pushes an engine object as `className` (`typed` is the object as a pointer to that class). The
// object is tracked: it keeps one userdata while that lives, and when the object is destroyed the
// userdata turns invalid. Pushes nil for null or an unknown class (logged).
void pushTrackedObject(lua_State* L, Ref* object, void* typed, const char* className);
// Pushes a native object the scripts do not own (singletons, objects owned by native code).
void pushUnownedObject(lua_State* L, void* object, const char* className);
// Pushes a native object that the script collector deletes (the class needs a collector).
void pushOwnedObject(lua_State* L, void* object, const char* className);
// The engine object behind the userdata at `index`; null for anything else or a destroyed object.
Ref* toTrackedObject(lua_State* L, int index);
// Turns the userdata at `index` invalid after its object was deleted by a script call.
void invalidateScriptObject(lua_State* L, int index);

// Object tracking of one VM (the LuaStack opens it with the VM and closes it before the VM).
void openObjectTracking(lua_State* L);
void closeObjectTracking(lua_State* L);

// Pushes a native object as the script class of its dynamic type (falling back to the class of
// T); engine objects are tracked, others pushed without ownership.
template <typename T>
void pushObject(lua_State* L, T* object)
{
    void* typed = object;
    const char* className = nullptr;
    if constexpr (std::is_polymorphic_v<T>) {
        if (object && (className = scriptTypeName(typeid(*object))))
            typed = dynamic_cast<void*>(object);
    }
    if (!className)
        className = scriptTypeName(typeid(T));
    if constexpr (std::is_base_of_v<Ref, T>)
        pushTrackedObject(L, object, typed, className);
    else
        pushUnownedObject(L, object ? typed : nullptr, className);
}

} // namespace engine
