/*
 * Picks at compile time, from a type in a bound C++ signature, the code that reads a Lua stack
 * slot and pushes a result back. Value handles data copied by value; class types without a Value
 * count as ObjectType and go through readObject and pushObject. Param is used in the order read,
 * pass and, for out-parameters, pushOut, on a Stored variable that must outlive the call because
 * pass may return a reference into it. A refused read returns false and leaves raising the script
 * error to the caller. Object conversions depend on the class name that registration puts into
 * ClassName.
 */
#pragma once
// How the binder turns script values into C++ parameters and C++ results into script values.

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/script/ScriptObjects.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace binder {

// The script class of a bound C++ class (set when the class is registered), null before.
template <typename T>
struct ClassName {
    // One variable per T for the whole program, read at call time, so registration may run after
    // the conversions are compiled. Just the pointer is kept: the name must stay alive as long as
    // scripts can call.
    static inline const char* value = nullptr;
};

namespace detail {

// Pins a relative index before further pushes shift what it refers to: with 3 values on the stack,
// -1 becomes 3.
inline int absoluteIndex(lua_State* L, int index)
{
    // Pseudo-indices (the registry and upvalues) lie at or below LUA_REGISTRYINDEX and do not move
    // with the stack, so they pass unchanged.
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// Truncates towards zero; out-of-range values saturate to 64 bits, then wrap to the target width
// (so 4294967295 reads as -1 into an int32, as the scripts' bit helpers expect).
template <std::integral T>
T integerFrom(double d)
{
    // NaN fails every comparison below and would reach the final cast, where converting it to an
    // integer is undefined.
    if (std::isnan(d))
        return 0;
    // Values from 2^63 up to 2^64 fit uint64_t but not the int64_t used below, so they are
    // converted directly. Negative ones fall through and wrap: -1 becomes 2^64 - 1.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
        // The limit is 2^64, written out because a double holds it exactly, while the largest
        // uint64_t would round up to it.
        if (d >= 18446744073709551616.0)
            return std::numeric_limits<T>::max();
        if (d >= 0)
            return static_cast<T>(d);
    }
    // 2^63 is already one too many for int64_t, hence >=. A huge value such as 1e30 becomes the
    // largest int64_t, whose low 32 bits are all ones, so an int32_t gets -1.
    if (d >= 9223372036854775808.0)
        return static_cast<T>(std::numeric_limits<int64_t>::max());
    if (d <= -9223372036854775808.0)
        return static_cast<T>(std::numeric_limits<int64_t>::min());
    // In range by now, so the first cast is defined and drops the fraction (-2.7 gives -2); the
    // second keeps the low bits of T, so 300 becomes 44 in a uint8_t.
    return static_cast<T>(static_cast<int64_t>(d));
}

// 64-bit values above 2^53 do not survive a script number; a decimal string carries them exactly.
bool parseInt64(const char* text, int64_t& out);
// Returns false on malformed or overflowing text and leaves `out` untouched, which lets the caller
// fall back to reading the text as a double.
bool parseUInt64(const char* text, uint64_t& out);

// Reads without metamethods and leaves the stack as it was. The result is a float, so whole
// numbers above 2^24 may be rounded.
float rawFieldNumber(lua_State* L, int table, const char* key);

// A number or numeric string at `i`; one VM call for the usual non-zero number.
inline bool readNumber(lua_State* L, int i, lua_Number& out)
{
    // lua_tonumber gives 0 both for a real zero and for something that is not a number, so a 0
    // alone needs the second check. `out` is overwritten even when the read fails.
    out = lua_tonumber(L, i);
    return out != 0 || lua_isnumber(L, i);
}
// Expects the target table on top of the stack and leaves it there, so calls can follow one
// another.
void setFieldNumber(lua_State* L, const char* key, double value);

} // namespace detail

// Value<T>: read(L, index, out) -> bool and push(L, value) for each type that travels by value.
template <typename T>
struct Value {};

// True when Value<T> has both functions with usable signatures. A new Value specialization must be
// visible before this is first checked for its type, because the answer must not change later in
// the program.
template <typename T>
concept ValueType = requires(lua_State* L, T& out, const T& in) {
    { Value<T>::read(L, 1, out) } -> std::same_as<bool>;
    Value<T>::push(L, in);
};

// Class types that have no Value. It cannot overlap with ValueType, which keeps the Param and
// Result specializations below unambiguous; const is stripped so that const T* and const T&
// parameters match too.
template <typename T>
concept ObjectType = std::is_class_v<T> && !ValueType<std::remove_cv_t<T>>;

template <>
struct Value<bool> {
    static bool read(lua_State* L, int i, bool& out)
    {
        // Accepts nil as false but refuses numbers and strings, which lua_toboolean would
        // otherwise turn into true (even 0).
        if (!lua_isboolean(L, i) && !lua_isnil(L, i))
            return false;
        out = lua_toboolean(L, i) != 0;
        return true;
    }
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

// Enums travel as their underlying integer and are not checked against their enumerators. The
// conditional picks between two wrapper types and takes ::type afterwards, because asking for the
// underlying type of a plain integer would be an error.
template <typename T>
    requires((std::integral<T> && !std::same_as<T, bool>) || std::is_enum_v<T>)
struct Value<T> {
    using Integer =
        typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    static bool read(lua_State* L, int i, T& out)
    {
        if constexpr (sizeof(Integer) == 8) {
            // The type test comes first because lua_tostring would turn a number in the slot into
            // a string. Text that does not parse exactly falls through to the double path: "1e3"
            // still reads as 1000, and "9223372036854775808" overflows int64_t and then saturates
            // to its maximum.
            if (lua_type(L, i) == LUA_TSTRING && readExact(lua_tostring(L, i), out))
                return true;
        }
        lua_Number number;
        if (!detail::readNumber(L, i, number))
            return false;
        out = static_cast<T>(detail::integerFrom<Integer>(number));
        return true;
    }
    // Goes through Integer because a scoped enum is not meant to convert to a floating-point
    // number directly.
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<Integer>(v))); }

private:
    // Chooses the parser by signedness, so that a uint64_t keeps its full upper half. "-1" is
    // refused for unsigned types here and then wraps through the double path.
    static bool readExact(const char* text, T& out)
    {
        if constexpr (std::is_signed_v<Integer>) {
            int64_t v;
            if (!detail::parseInt64(text, v))
                return false;
            out = static_cast<T>(v);
        } else {
            uint64_t v;
            if (!detail::parseUInt64(text, v))
                return false;
            out = static_cast<T>(v);
        }
        return true;
    }
};

template <std::floating_point T>
struct Value<T> {
    // Numeric strings are accepted as well; a float parameter gets the Lua number rounded to its
    // precision.
    static bool read(lua_State* L, int i, T& out)
    {
        lua_Number number;
        if (!detail::readNumber(L, i, number))
            return false;
        out = static_cast<T>(number);
        return true;
    }
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <>
struct Value<std::string> {
    static bool read(lua_State* L, int i, std::string& out)
    {
        // lua_isstring is also true for numbers, so 5 is accepted and becomes "5".
        if (!lua_isstring(L, i))
            return false;
        size_t length = 0;
        // Taking the length keeps embedded zero bytes. For a number this call replaces the stack
        // slot with its text.
        const char* text = lua_tolstring(L, i, &length);
        out.assign(text, length);
        return true;
    }
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// Points into the script's string, which stays on the stack for the whole call.
template <>
struct Value<std::string_view> {
    static bool read(lua_State* L, int i, std::string_view& out)
    {
        if (!lua_isstring(L, i))
            return false;
        size_t length = 0;
        // When the argument is a number, the converted string replaces it in its slot, which keeps
        // the viewed characters alive while the slot exists.
        const char* text = lua_tolstring(L, i, &length);
        out = std::string_view(text, length);
        return true;
    }
    static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Value<const char*> {
    static bool read(lua_State* L, int i, const char*& out)
    {
        // Nil is refused although push writes a null pointer as nil: a null result can be returned
        // to a script, but not passed back in through this type.
        if (!lua_isstring(L, i))
            return false;
        // Without a length, C++ sees the text up to its first zero byte.
        out = lua_tostring(L, i);
        return true;
    }
    static void push(lua_State* L, const char* v)
    {
        // Null has no text form in Lua, so it becomes nil.
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};

// Geometry and colours travel as plain tables; a missing field reads as 0.
template <>
struct Value<engine::Vec2> {
    static bool read(lua_State* L, int i, engine::Vec2& out)
    {
        if (!lua_istable(L, i))
            return false;
        // Raw reads mean that fields supplied by an __index metamethod are not seen. Any table
        // passes: {x = 3} gives (3, 0).
        out = {detail::rawFieldNumber(L, i, "x"), detail::rawFieldNumber(L, i, "y")};
        return true;
    }
    static void push(lua_State* L, const engine::Vec2& v)
    {
        lua_createtable(L, 0, 2);
        detail::setFieldNumber(L, "x", v.x);
        detail::setFieldNumber(L, "y", v.y);
    }
};

template <>
struct Value<engine::Vec4> {
    static bool read(lua_State* L, int i, engine::Vec4& out)
    {
        if (!lua_istable(L, i))
            return false;
        out = {detail::rawFieldNumber(L, i, "x"), detail::rawFieldNumber(L, i, "y"), detail::rawFieldNumber(L, i, "z"),
               detail::rawFieldNumber(L, i, "w")};
        return true;
    }
    static void push(lua_State* L, const engine::Vec4& v)
    {
        lua_createtable(L, 0, 4);
        detail::setFieldNumber(L, "x", v.x);
        detail::setFieldNumber(L, "y", v.y);
        detail::setFieldNumber(L, "z", v.z);
        detail::setFieldNumber(L, "w", v.w);
    }
};

template <>
struct Value<engine::Size> {
    static bool read(lua_State* L, int i, engine::Size& out)
    {
        if (!lua_istable(L, i))
            return false;
        out = {detail::rawFieldNumber(L, i, "width"), detail::rawFieldNumber(L, i, "height")};
        return true;
    }
    static void push(lua_State* L, const engine::Size& v)
    {
        lua_createtable(L, 0, 2);
        detail::setFieldNumber(L, "width", v.width);
        detail::setFieldNumber(L, "height", v.height);
    }
};

template <>
struct Value<engine::Rect> {
    static bool read(lua_State* L, int i, engine::Rect& out)
    {
        if (!lua_istable(L, i))
            return false;
        // Scripts see a flat table with four fields, while C++ nests them in origin and size; push
        // flattens them under the same keys.
        out = {detail::rawFieldNumber(L, i, "x"), detail::rawFieldNumber(L, i, "y"),
               detail::rawFieldNumber(L, i, "width"), detail::rawFieldNumber(L, i, "height")};
        return true;
    }
    static void push(lua_State* L, const engine::Rect& v)
    {
        lua_createtable(L, 0, 4);
        detail::setFieldNumber(L, "x", v.origin.x);
        detail::setFieldNumber(L, "y", v.origin.y);
        detail::setFieldNumber(L, "width", v.size.width);
        detail::setFieldNumber(L, "height", v.size.height);
    }
};

namespace detail {
// One colour component, wrapped to 8 bits instead of clamped: 256 becomes 0, 300 becomes 44 and -1
// becomes 255.
inline uint8_t channel(lua_State* L, int table, const char* key)
{
    return integerFrom<uint8_t>(rawFieldNumber(L, table, key));
}
} // namespace detail

template <>
struct Value<engine::Vec3> {
    static bool read(lua_State* L, int i, engine::Vec3& out)
    {
        if (!lua_istable(L, i))
            return false;
        out = {detail::rawFieldNumber(L, i, "x"), detail::rawFieldNumber(L, i, "y"), detail::rawFieldNumber(L, i, "z")};
        return true;
    }
    static void push(lua_State* L, const engine::Vec3& v)
    {
        lua_createtable(L, 0, 3);
        detail::setFieldNumber(L, "x", v.x);
        detail::setFieldNumber(L, "y", v.y);
        detail::setFieldNumber(L, "z", v.z);
    }
};

template <>
struct Value<engine::Color3B> {
    static bool read(lua_State* L, int i, engine::Color3B& out)
    {
        if (!lua_istable(L, i))
            return false;
        out = {detail::channel(L, i, "r"), detail::channel(L, i, "g"), detail::channel(L, i, "b")};
        return true;
    }
    static void push(lua_State* L, const engine::Color3B& v)
    {
        lua_createtable(L, 0, 3);
        detail::setFieldNumber(L, "r", v.r);
        detail::setFieldNumber(L, "g", v.g);
        detail::setFieldNumber(L, "b", v.b);
    }
};

template <>
struct Value<engine::Color4B> {
    static bool read(lua_State* L, int i, engine::Color4B& out)
    {
        if (!lua_istable(L, i))
            return false;
        // A table without "a" is accepted and gives alpha 0, not full opacity.
        out = {detail::channel(L, i, "r"), detail::channel(L, i, "g"), detail::channel(L, i, "b"),
               detail::channel(L, i, "a")};
        return true;
    }
    static void push(lua_State* L, const engine::Color4B& v)
    {
        lua_createtable(L, 0, 4);
        detail::setFieldNumber(L, "r", v.r);
        detail::setFieldNumber(L, "g", v.g);
        detail::setFieldNumber(L, "b", v.b);
        detail::setFieldNumber(L, "a", v.a);
    }
};

template <>
struct Value<engine::Color4F> {
    static bool read(lua_State* L, int i, engine::Color4F& out)
    {
        if (!lua_istable(L, i))
            return false;
        // Components stay floats, without the 8-bit wrapping of the byte colours.
        out = {detail::rawFieldNumber(L, i, "r"), detail::rawFieldNumber(L, i, "g"),
               detail::rawFieldNumber(L, i, "b"), detail::rawFieldNumber(L, i, "a")};
        return true;
    }
    static void push(lua_State* L, const engine::Color4F& v)
    {
        lua_createtable(L, 0, 4);
        detail::setFieldNumber(L, "r", v.r);
        detail::setFieldNumber(L, "g", v.g);
        detail::setFieldNumber(L, "b", v.b);
        detail::setFieldNumber(L, "a", v.a);
    }
};

// Arrays travel as tables 1..n.
template <ValueType V>
struct Value<std::vector<V>> {
    // Stops at the first element that V refuses; `out` then holds the elements before it. Element
    // types may themselves be vectors, which gives nested tables.
    static bool read(lua_State* L, int i, std::vector<V>& out)
    {
        if (!lua_istable(L, i))
            return false;
        // Pushing an element would shift a relative index, so the table's position is fixed before
        // the loop.
        const int table = detail::absoluteIndex(L, i);
        const int count = static_cast<int>(lua_objlen(L, table));
        out.clear();
        out.reserve(count);
        for (int n = 1; n <= count; ++n) {
            lua_rawgeti(L, table, n);
            V item{};
            // A nil element is decided by V: bool reads it as false, while numbers, strings and
            // tables refuse it.
            const bool ok = Value<V>::read(L, lua_gettop(L), item);
            // Popped before the result is tested, so the stack is balanced on failure too.
            lua_pop(L, 1);
            if (!ok)
                return false;
            out.push_back(std::move(item));
        }
        return true;
    }
    static void push(lua_State* L, const std::vector<V>& v)
    {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t n = 0; n < v.size(); ++n) {
            // Leaves one value above the table; lua_rawseti then stores and pops it, with C++
            // index 0 going to script index 1.
            Value<V>::push(L, v[n]);
            lua_rawseti(L, -2, static_cast<int>(n + 1));
        }
    }
};

namespace detail {

// A bound object: a userdata of T's script class (or of a class derived from it); nil is null,
// a destroyed engine object is refused. An engine object whose class has no script class of its own is found through the tracking.
template <ObjectType T>
bool readObject(lua_State* L, int i, T*& out)
{
    // Cleared first, so a refused argument never leaves an old pointer behind.
    out = nullptr;
    if (lua_isnil(L, i))
        return true;
    // The name is looked up without const, so T and const T share one registration.
    if (const char* name = ClassName<std::remove_const_t<T>>::value) {
        tolua_Error error;
        if (!tolua_isusertype(L, i, name, 0, &error))
            return false;
        out = static_cast<T*>(tolua_tousertype(L, i, nullptr));
        // The type can match while the userdata holds a null pointer; unlike nil, that is refused.
        return out != nullptr;
    }
    // dynamic_cast needs a polymorphic type, so this branch is compiled just for those engine
    // classes. It also rejects a tracked object of another class.
    if constexpr (std::is_base_of_v<engine::Ref, T> && std::is_polymorphic_v<T>) {
        engine::Ref* object = engine::toTrackedObject(L, i);
        out = object ? dynamic_cast<T*>(object) : nullptr;
        return out != nullptr;
    }
    return false;
}

template <ObjectType T>
void pushObject(lua_State* L, T* object)
{
    // Scripts have no notion of const, so a const result is pushed as an ordinary object.
    engine::pushObject(L, const_cast<std::remove_const_t<T>*>(object));
}

} // namespace detail

// Param<P>: how a parameter of C++ type P is read (Stored is what the call is made with) and,
// for out-parameters, handed back.
template <typename P>
struct Param;

template <ValueType V>
struct Param<V> {
    using Stored = V;
    static constexpr bool isOut = false;
    static bool read(lua_State* L, int i, Stored& s) { return Value<V>::read(L, i, s); }
    // Moves out of Stored, which is then spent; pass may be called once per read.
    static V&& pass(Stored& s) { return std::move(s); }
};

template <ValueType V>
struct Param<const V&> {
    using Stored = V;
    static constexpr bool isOut = false;
    static bool read(lua_State* L, int i, Stored& s) { return Value<V>::read(L, i, s); }
    static const V& pass(Stored& s) { return s; }
};

// Out-parameter: the script passes the entry value (nil is the default value) and gets the value
// on return as an extra result.
template <ValueType V>
struct Param<V&> {
    using Stored = V;
    static constexpr bool isOut = true;
    // On nil the stored value is left as it is, so the caller must have value-initialised it.
    static bool read(lua_State* L, int i, Stored& s) { return lua_isnil(L, i) || Value<V>::read(L, i, s); }
    static V& pass(Stored& s) { return s; }
    // To be called after the C++ call, when Stored holds what the callee wrote.
    static void pushOut(lua_State* L, const Stored& s) { Value<V>::push(L, s); }
};

template <ObjectType T>
struct Param<T*> {
    using Stored = T*;
    static constexpr bool isOut = false;
    static bool read(lua_State* L, int i, Stored& s) { return detail::readObject(L, i, s); }
    static T* pass(Stored& s) { return s; }
};

template <ObjectType T>
struct Param<T&> {
    using Stored = T*;
    static constexpr bool isOut = false;
    // Nil reads successfully as a null pointer, but a reference cannot be null, so it is refused
    // here.
    static bool read(lua_State* L, int i, Stored& s) { return detail::readObject(L, i, s) && s; }
    static T& pass(Stored& s) { return *s; }
};

// A table 1..n of bound objects; every element must be one (no nil holes).
template <ObjectType T>
struct Param<const std::vector<T*>&> {
    using Stored = std::vector<T*>;
    static constexpr bool isOut = false;
    static bool read(lua_State* L, int i, Stored& s)
    {
        if (!lua_istable(L, i))
            return false;
        const int table = detail::absoluteIndex(L, i);
        const int count = static_cast<int>(lua_objlen(L, table));
        s.clear();
        for (int n = 1; n <= count; ++n) {
            lua_rawgeti(L, table, n);
            T* object = nullptr;
            // Nil is tested first because readObject would accept it as a null pointer.
            const bool ok = !lua_isnil(L, -1) && detail::readObject(L, lua_gettop(L), object) && object;
            lua_pop(L, 1);
            if (!ok)
                return false;
            s.push_back(object);
        }
        return true;
    }
    static const std::vector<T*>& pass(Stored& s) { return s; }
};

// Result<R>: pushes a call's result (void pushes nothing).
template <typename R>
struct Result;

// Has no push, so the caller must treat void calls separately.
template <>
struct Result<void> {};

template <typename R>
    requires ValueType<std::remove_cvref_t<R>>
struct Result<R> {
    // Takes results by const reference; a method returning const V& gives the script a copy of the
    // data, not a link to it.
    static void push(lua_State* L, const std::remove_cvref_t<R>& v) { Value<std::remove_cvref_t<R>>::push(L, v); }
};

template <ObjectType T>
struct Result<T*> {
    static void push(lua_State* L, T* v) { detail::pushObject(L, v); }
};

template <ObjectType T>
struct Result<T&> {
    // Pushes the referenced object itself without copying it.
    static void push(lua_State* L, T& v) { detail::pushObject(L, &v); }
};

// A bound class returned by value: a heap copy that the script collector deletes.
template <ObjectType T>
struct Result<T> {
    static void push(lua_State* L, T v)
    {
        if constexpr (std::is_base_of_v<engine::Ref, T>) {
            // The condition is false whenever this branch is instantiated. Making it depend on T
            // delays the error until an engine class is really returned by value.
            static_assert(!std::is_base_of_v<engine::Ref, T>, "engine objects are returned by pointer");
        } else if (ClassName<T>::value) {
            // Ownership of the copy passes to the script side, under the registered class name.
            engine::pushOwnedObject(L, new T(std::move(v)), ClassName<T>::value);
        } else {
            // Without a registered class there is no script type to wrap the copy in, so the
            // script gets nil.
            lua_pushnil(L);
        }
    }
};

} // namespace binder
