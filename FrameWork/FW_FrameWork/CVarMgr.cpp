/*
 * Each public accessor picks a typed template, which guards the Lua stack and has run() call one
 * of four small C functions through lua_pcall. The key's type selects ordinary or raw access, and
 * the value's type selects how it is pushed or converted. All calls share the state given to
 * setLuaState; while it is null, reads return their defaults and writes do nothing, with a log
 * line each time.
 */
#include "FrameWork/FW_FrameWork/CVarMgr.h"

#include "engine/base/Log.h"

#include <lua.hpp>

namespace {

// Every access runs protected: the global lookup and the indexing may run script metamethods,
// and a global that is not a table is reported instead of crashing the VM.
void pushGlobalTable(lua_State* L)
{
    // The table name is argument 1 of the protected call. A failed check below leaves through
    // luaL_error, so callers can rely on a table being on top.
    lua_getfield(L, LUA_GLOBALSINDEX, lua_tostring(L, 1));
    if (!lua_istable(L, -1))
        luaL_error(L, "global '%s' is not a table", lua_tostring(L, 1));
}

// Arguments of each: table name, key or index[, value].
int getKeyed(lua_State* L)
{
    pushGlobalTable(L);
    // lua_gettable replaces the key on top with the result, so a copy of the key goes above the
    // table, which then sits at -2.
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

int getIndexed(lua_State* L)
{
    pushGlobalTable(L);
    lua_rawgeti(L, -1, static_cast<int>(lua_tointeger(L, 2)));
    return 1;
}

int setKeyed(lua_State* L)
{
    pushGlobalTable(L);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    // The stack here is table, key, value from -3 to -1; the call pops the key and the value.
    lua_settable(L, -3);
    return 0;
}

int setIndexed(lua_State* L)
{
    pushGlobalTable(L);
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

// Restores the stack height on scope exit, discarding a result or an error message alike. Results
// must therefore be converted to C++ values while the guard is alive, as the return statements of
// the readers do.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : _state(L), _top(L ? lua_gettop(L) : 0) {}
    ~StackGuard()
    {
        if (_state)
            lua_settop(_state, _top);
    }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* _state;
    int _top;
};

void pushKey(lua_State* L, const char* key) { lua_pushstring(L, key); }
void pushKey(lua_State* L, int index) { lua_pushinteger(L, index); }
void pushValue(lua_State* L, double value) { lua_pushnumber(L, value); }
void pushValue(lua_State* L, bool value) { lua_pushboolean(L, value); }
// Passing the length keeps zero bytes inside the string.
void pushValue(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }

// Runs `access` with the table name, key and (for writes) value; on success a read leaves the value on top.
template <typename Key, typename... Value>
bool run(lua_State* L, lua_CFunction access, const char* table, Key key, const Value&... value)
{
    if (!L || !table) {
        engine::log("<CVarMgr>no script state or table name");
        return false;
    }
    // The function goes first and its arguments follow, so inside it the name is at index 1, the
    // key at 2 and a written value at 3.
    lua_pushcfunction(L, access);
    lua_pushstring(L, table);
    pushKey(L, key);
    (pushValue(L, value), ...);
    // An empty value pack means a read: two arguments and one result. A write passes three
    // arguments and expects none.
    const int results = sizeof...(Value) == 0 ? 1 : 0;
    if (lua_pcall(L, 2 + static_cast<int>(sizeof...(Value)), results, 0) == 0)
        return true;
    // A failed call leaves the error object on top; lua_tostring gives null when it is neither a
    // string nor a number.
    engine::log("<CVarMgr>%s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "access failed");
    return false;
}

// lua_isnumber also accepts numeric strings, so "12" reads as 12.
double numberOnTop(lua_State* L) { return lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0; }

std::string stringOnTop(lua_State* L)
{
    if (!lua_isstring(L, -1))
        return {};
    size_t length = 0;
    // A number is converted in place, but only in this stack slot, so the table keeps its number.
    const char* text = lua_tolstring(L, -1, &length);
    return std::string(text, length);
}

// Only the parameter type matters here: overload resolution picks the access function at compile
// time.
lua_CFunction reader(const char*) { return &getKeyed; }
lua_CFunction reader(int) { return &getIndexed; }
lua_CFunction writer(const char*) { return &setKeyed; }
lua_CFunction writer(int) { return &setIndexed; }

template <typename Key>
double readNumber(lua_State* L, const char* table, Key key)
{
    StackGuard guard(L);
    return run(L, reader(key), table, key) ? numberOnTop(L) : 0.0;
}

template <typename Key>
std::string readString(lua_State* L, const char* table, Key key)
{
    StackGuard guard(L);
    return run(L, reader(key), table, key) ? stringOnTop(L) : std::string();
}

template <typename Key>
bool readBoolean(lua_State* L, const char* table, Key key)
{
    StackGuard guard(L);
    // The result of run() is tested first because after a failure the top holds an error message,
    // which would count as true.
    return run(L, reader(key), table, key) && lua_toboolean(L, -1);
}

template <typename Key, typename Value>
void write(lua_State* L, const char* table, Key key, const Value& value)
{
    StackGuard guard(L);
    run(L, writer(key), table, key, value);
}

} // namespace

CVarMgr* CVarMgr::instance()
{
    static CVarMgr* manager = new CVarMgr();
    return manager;
}

double CVarMgr::getNum(const char* table, const char* key) { return readNumber(_state, table, key); }
std::string CVarMgr::getString(const char* table, const char* key) { return readString(_state, table, key); }
bool CVarMgr::getBoolean(const char* table, const char* key) { return readBoolean(_state, table, key); }
double CVarMgr::getNum(const char* table, int index) { return readNumber(_state, table, index); }
std::string CVarMgr::getString(const char* table, int index) { return readString(_state, table, index); }
bool CVarMgr::getBoolean(const char* table, int index) { return readBoolean(_state, table, index); }

void CVarMgr::setNum(const char* table, const char* key, double value) { write(_state, table, key, value); }
void CVarMgr::setString(const char* table, const char* key, const std::string& value)
{
    write(_state, table, key, value);
}
void CVarMgr::setBoolean(const char* table, const char* key, bool value) { write(_state, table, key, value); }
void CVarMgr::setNum(const char* table, int index, double value) { write(_state, table, index, value); }
void CVarMgr::setString(const char* table, int index, const std::string& value)
{
    write(_state, table, index, value);
}
void CVarMgr::setBoolean(const char* table, int index, bool value) { write(_state, table, index, value); }
