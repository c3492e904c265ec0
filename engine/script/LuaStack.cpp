/*
 * Opens a script VM, runs chunks and functions in it under protection and keeps functions under
 * integer handles. Files and strings are compiled by loadAndRun, global functions are looked up by
 * name, and both end in executeFunction, which puts the message handler under the function and
 * restores the stack afterwards. An error passes through handleCallError first; callFailed then
 * logs it unless the marker says the scripts dealt with it. `require` takes a separate route
 * through findModule.
 */
#include "engine/script/LuaStack.h"

#include "engine/base/Log.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptFiles.h"
#include "engine/script/ScriptObjects.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Only the addresses of these two count, not their values: one is the registry key of the LuaStack
// pointer, the other the value meaning "already handled".
const char kStackKey = 0;
const char kHandledByScripts = 0;
const char* const kTracebackName = "__G__TRACKBACK__";

// The message handler of every protected call: hands the error to the scripts' "__G__TRACKBACK__"
// when they define one (marking it handled), otherwise keeps the message for the log. Looking
// the global up only when an error happens keeps successful calls cheap.
int handleCallError(lua_State* L)
{
    lua_pushstring(L, kTracebackName);
    // A raw read skips metamethods, so scripts that make undefined globals raise cannot cause a
    // second error with this look-up.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    lua_pushlightuserdata(L, const_cast<char*>(&kHandledByScripts));
    return 1;
}

void logScriptError(lua_State* L, int index)
{
    // A table or nil has no text, so a thrown table is noted as "(error object is a table value)".
    const char* message = lua_tostring(L, index);
    noteScriptError(message ? std::string(message)
                            : std::string("(error object is a ") + luaL_typename(L, index) + " value)");
}

// Numbers (and numeric strings) truncated and saturated, booleans as 1/0, anything else 0; one
// VM call for the usual non-zero number.
int resultAsInt(lua_State* L, int index)
{
    const lua_Number number = lua_tonumber(L, index);
    // NaN passes through clamp unchanged, and its cast to int would be undefined. Otherwise 2.9
    // gives 2, -2.9 gives -2 and 1e12 gives INT_MAX.
    if (std::isnan(number))
        return 0;
    if (number != 0)
        return static_cast<int>(std::clamp<lua_Number>(number, INT_MIN, INT_MAX));
    return lua_type(L, index) == LUA_TBOOLEAN ? lua_toboolean(L, index) : 0;
}

int panic(lua_State* L)
{
    logError("[LUA PANIC] %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    return 0;
}

// Script output goes to standard output, one line per call, flushed (the desktop host relies on it).
int scriptPrint(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            std::fputc('\t', stdout);
        std::fwrite(text, 1, length, stdout);
        lua_pop(L, 1);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

enum class ModuleSearch { Found, NotFound, LoadFailed };

std::string moduleFileName(const char* name)
{
    std::string file(name);
    for (char& c : file)
        if (c == '.')
            c = '/';
    return file;
}

// Looks for the module along package.path through readScriptFile. Pushes the loaded chunk, the
// list of files tried, or the load error; raises nothing (the caller does, with no C++ object alive).
ModuleSearch findModule(lua_State* L, const char* name)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);
    const std::string file = moduleFileName(name);
    std::string tried;
    size_t start = 0;
    // With the path "?.lua;?/init.lua" the name "game.ui" tries "game/ui.lua", then
    // "game/ui/init.lua". The last entry sets `start` to one past the size, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(start, end - start);
        start = end + 1;
        if (candidate.empty())
            continue;
        // The search resumes behind the inserted name, so a '?' inside the name is not replaced
        // again and the loop ends.
        for (size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + file.size()))
            candidate.replace(at, 1, file);
        const ScriptFile script = readScriptFile(candidate);
        // Only a missing file lets the search go on; one that is unreadable or does not compile
        // stops it, so a later entry cannot silently take its place.
        if (script.status == ScriptFile::Status::Missing) {
            tried += "\n\tno file '" + candidate + "'";
            continue;
        }
        std::string reason = "the file cannot be read";
        const std::string chunkName = "@" + candidate;
        if (script) {
            if (luaL_loadbuffer(L, script.bytes.data(), script.bytes.size(), chunkName.c_str()) == 0)
                return ModuleSearch::Found;
            reason = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
        }
        const std::string message = "error loading module '" + std::string(name) + "' from file '" +
                                    candidate + "':\n\t" + reason;
        lua_pushlstring(L, message.data(), message.size());
        return ModuleSearch::LoadFailed;
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return ModuleSearch::NotFound;
}

int loadModuleThroughFiles(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (findModule(L, name) == ModuleSearch::LoadFailed)
        return lua_error(L);
    // `require` calls a returned function as the module's loader and adds a returned string to its
    // "not found" message.
    return 1;
}

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

} // namespace

LuaStack::LuaStack()
{
    // Errors of an earlier VM are no concern of this one.
    resetScriptErrors();
    _state = luaL_newstate();
    lua_atpanic(_state, &panic);
    openLibraries();
    lua_pushcfunction(_state, &handleCallError);
    _errorHandler = luaL_ref(_state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(_state, const_cast<char*>(&kStackKey));
    lua_pushlightuserdata(_state, this);
    // Coroutines share the registry, so fromState finds this object from any of them.
    lua_rawset(_state, LUA_REGISTRYINDEX);
}

LuaStack::~LuaStack()
{
    // Must come first: it needs an open VM, and it takes away the destroy hook, which would
    // otherwise work on a thread of a closed VM.
    closeObjectTracking(_state);
    lua_close(_state);
}

void LuaStack::openLibraries()
{
    lua_State* L = _state;
    luaL_openlibs(L);
    tolua_open(L);
    openObjectTracking(L);
    lua_register(L, "print", &scriptPrint);
    // Modules resolve through the same file lookup as every script; the second loader is the one
    // that reads Lua files from disk.
    lua_getglobal(L, "package");
    lua_pushstring(L, "?.lua;?/init.lua");
    lua_setfield(L, -2, "path");
    lua_getfield(L, -1, "loaders");
    lua_pushcfunction(L, &loadModuleThroughFiles);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

LuaStack* LuaStack::fromState(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kStackKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}


void LuaStack::pushString(const char* value)
{
    if (value)
        lua_pushstring(_state, value);
    else
        lua_pushnil(_state);
}

void LuaStack::pushObject(Ref* object, const char* className)
{
    pushTrackedObject(_state, object, object, className);
}

int LuaStack::executeFunction(int numArgs)
{
    // With five values and two arguments the function is at 3; the handler goes in there, pushing
    // it to 4, and the stack ends at 2.
    const int functionIndex = lua_gettop(_state) - numArgs;
    if (functionIndex < 1 || !lua_isfunction(_state, functionIndex)) {
        logError("[LUA ERROR] no function to call below %d arguments", numArgs);
        // The arguments go even on failure; with no room for a function below them the whole stack
        // is emptied.
        lua_settop(_state, functionIndex > 0 ? functionIndex - 1 : 0);
        return 0;
    }
    return callProtected(functionIndex, numArgs);
}

int LuaStack::callProtected(int functionIndex, int numArgs)
{
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _errorHandler);
    // The handler has to lie below the function: lua_pcall removes everything from the function
    // up, and the handler's index must stay valid.
    lua_insert(_state, functionIndex);
    const int result = protectedCall(functionIndex, numArgs, true);
    lua_settop(_state, functionIndex - 1);
    return result;
}

int LuaStack::topAsInt() const { return resultAsInt(_state, -1); }

int LuaStack::callFailed()
{
    if (lua_touserdata(_state, -1) != &kHandledByScripts)
        logScriptError(_state, -1); // also when the scripts' handler itself failed
    return 0;
}

int LuaStack::loadAndRun(std::string_view bytes, const std::string& chunkName)
{
    // A compile error does not reach the message handler, so the flag and the log are set here and
    // "__G__TRACKBACK__" does not see it.
    if (luaL_loadbuffer(_state, bytes.data(), bytes.size(), chunkName.c_str()) != 0) {
        _lastCallFailed = true;
        logScriptError(_state, -1);
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeString(std::string_view code, const char* chunkName)
{
    return loadAndRun(code, chunkName ? chunkName : "[string]");
}

int LuaStack::executeScriptFile(const std::string& filename)
{
    const ScriptFile script = readScriptFile(filename);
    if (!script) {
        _lastCallFailed = true;
        noteScriptError(std::string(script.status == ScriptFile::Status::Unreadable ? "cannot read" : "cannot open") +
                        " script file '" + filename + "'");
        return 0;
    }
    // The view points into `script`, which lives until the run ends; the "@" tells Lua that the
    // chunk name is a file name.
    return loadAndRun(withoutByteOrderMark(script.bytes), "@" + filename);
}

int LuaStack::executeGlobalFunction(const char* name, int numArgs)
{
    lua_getglobal(_state, name);
    if (!lua_isfunction(_state, -1)) {
        logError("[LUA ERROR] name '%s' does not represent a Lua function", name);
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    // Moves the function under its arguments: a, b, f becomes f, a, b.
    lua_insert(_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

int LuaStack::retainFunction(lua_State* L, int index)
{
    if (!lua_isfunction(L, index))
        return 0;
    // A negative index would shift with the push below; with four values, -1 becomes 4.
    const int absolute = index > 0 ? index : lua_gettop(L) + index + 1;
    // Counting up without reuse means a released handle does not come to name a newer function.
    const int handle = _nextHandle++;
    lua_pushvalue(L, absolute);
    lua_rawseti(L, LUA_REGISTRYINDEX, -handle);
    return handle;
}

bool LuaStack::hasFunction(int handle) const
{
    if (handle < 1)
        return false;
    lua_rawgeti(_state, LUA_REGISTRYINDEX, -handle);
    const bool found = lua_isfunction(_state, -1);
    lua_pop(_state, 1);
    return found;
}

bool LuaStack::missingFunction(int handle)
{
    logError("[LUA ERROR] function handle %d does not reference a Lua function", handle);
    return false;
}

void LuaStack::removeFunctionByHandler(int handle)
{
    if (handle < 1)
        return;
    // Assigning nil drops the registry's hold, so the function can be collected; for an unknown
    // handle it changes nothing.
    lua_pushnil(_state);
    lua_rawseti(_state, LUA_REGISTRYINDEX, -handle);
}

void LuaStack::addSearchPath(const std::string& folder)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    std::string path = lua_isstring(_state, -1) ? lua_tostring(_state, -1) : "";
    lua_pop(_state, 1);
    // Appended, so earlier folders win. "game" adds ";game/?.lua;game/?/init.lua"; if the path was
    // not a string, the leading ';' makes an empty entry that findModule skips.
    path += ";" + prefix + "?.lua;" + prefix + "?/init.lua";
    lua_pushlstring(_state, path.data(), path.size());
    lua_setfield(_state, -2, "path");
    lua_pop(_state, 1);
}

} // namespace engine
