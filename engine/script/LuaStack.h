#pragma once
// The script VM and its stack: pushes values and objects, runs script files and strings, keeps
// script functions under integer handles and calls them back.

#include "engine/script/JavaBridgeRetains.h"

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Ref;
class ScriptErrorDelegate;

class LuaStack {
public:
    // Opens a VM with the standard libraries, tolua, object tracking, `print` to standard output
    // and `require` through readScriptFile.
    LuaStack();
    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    // The stack that opened the VM `L` belongs to (any of its threads), or null.
    static LuaStack* fromState(lua_State* L);
    lua_State* getLuaState() const { return _state; }

    // The pushes and the call path are inline: callbacks by handle run every frame.
    void pushInt(int value) { lua_pushinteger(_state, value); }
    // 64-bit integers travel as script numbers: exact up to 2^53.
    void pushLong(int64_t value) { lua_pushnumber(_state, static_cast<lua_Number>(value)); }
    void pushFloat(float value) { lua_pushnumber(_state, value); }
    void pushNumber(double value) { lua_pushnumber(_state, value); }
    void pushBoolean(bool value) { lua_pushboolean(_state, value); }
    void pushString(const char* value); // nil for null
    void pushString(std::string_view value) { lua_pushlstring(_state, value.data(), value.size()); }
    void pushNil() { lua_pushnil(_state); }
    // An engine object as an instance of the script class `className` (tracked).
    void pushObject(Ref* object, const char* className);
    // Empties the stack.
    void clean() { lua_settop(_state, 0); }
    // Drops every value above `index` (0 empties the stack).
    void restoreTop(int index) { lua_settop(_state, index); }

    // Each returns the first result of the chunk or function as an int (numbers and numeric
    // strings truncated, booleans as 1/0), or 0 when there is none or the call failed. Failures
    // are logged (see executeFunction).
    int executeString(std::string_view code, const char* chunkName = "[string]");
    int executeScriptFile(const std::string& filename);
    // Calls the global function `name` with the `numArgs` values on top of the stack.
    int executeGlobalFunction(const char* name, int numArgs = 0);
    // Calls the function with that handle with the `numArgs` values on top of the stack.
    int executeFunctionByHandler(int handle, int numArgs)
    {
        const int firstArgument = lua_gettop(_state) - numArgs + 1;
        // The message handler and the function go on top with copies of the arguments above
        // them: copying a few values is cheaper than moving the two below the arguments.
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _errorHandler);
        if (!pushFunctionByHandler(handle)) {
            lua_settop(_state, firstArgument - 1);
            return 0;
        }
        for (int i = 0; i < numArgs; ++i)
            lua_pushvalue(_state, firstArgument + i);
        const int result = protectedCall(firstArgument + numArgs, numArgs, true);
        lua_settop(_state, firstArgument - 1);
        return result;
    }

    // The parts of a call by handle for callers that push the function before its arguments (no
    // values are moved) and make several calls in a row with one message handler on the stack
    // (see HandlerCalls in ScriptCall.h). pushCallFrame pushes the protected calls' message
    // handler and returns its stack index; callInFrame runs the function below the `numArgs`
    // values on top, protected by the handler at `frame`, leaves the stack with `frame` on top,
    // and returns the first result as executeFunction does (0 unless `wantResult`).
    int pushCallFrame()
    {
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _errorHandler);
        return lua_gettop(_state);
    }
    int callInFrame(int frame, int numArgs, bool wantResult)
    {
        const int result = protectedCall(frame, numArgs, wantResult);
        lua_settop(_state, frame);
        return result;
    }
    // Whether the latest of the calls above ended in an error (a missing file, a chunk that does
    // not compile, a runtime error), whoever handled it.
    bool lastCallFailed() const { return _lastCallFailed; }

    // The handler registry. retainFunction keeps the function at `index` alive under a new
    // positive handle (0 when the value is not a function); `thread` is the VM thread whose stack
    // holds it (a binding called from a coroutine gets that coroutine's state).
    int retainFunction(int index) { return retainFunction(_state, index); }
    int retainFunction(lua_State* thread, int index);
    bool hasFunction(int handle) const;
    // Pushes the function (true) or logs and pushes nothing. Functions are kept in the registry
    // under the negated handle: one look-up finds them, and the registry's own references
    // (luaL_ref) are positive, so the two never meet.
    bool pushFunctionByHandler(int handle)
    {
        if (handle > 0) {
            lua_rawgeti(_state, LUA_REGISTRYINDEX, -handle);
            if (lua_type(_state, -1) == LUA_TFUNCTION)
                return true;
            lua_pop(_state, 1);
        }
        return missingFunction(handle);
    }
    void removeFunctionByHandler(int handle);
    JavaBridgeRetains& javaBridge() { return _javaBridge; }

    void setErrorDelegate(ScriptErrorDelegate* delegate) { _errorDelegate = delegate; }
    ScriptErrorDelegate* getErrorDelegate() const { return _errorDelegate; }

    // Adds "<folder>/?.lua" and "<folder>/?/init.lua" to the places `require` looks in.
    void addSearchPath(const std::string& folder);

private:
    // Runs the function below the `numArgs` values on top of the stack, protected: an error goes
    // to the global "__G__TRACKBACK__" when the scripts define it, else is logged as
    // "[LUA ERROR] %s". Removes the function and its arguments.
    int executeFunction(int numArgs);
    int callProtected(int functionIndex, int numArgs);
    // lua_pcall of the function below the `numArgs` values on top with the message handler at
    // `handlerIndex`: the first result as an int when wanted (left on the stack), the error
    // logged.
    int protectedCall(int handlerIndex, int numArgs, bool wantResult)
    {
        const int status = lua_pcall(_state, numArgs, wantResult ? 1 : 0, handlerIndex);
        _lastCallFailed = status != 0;
        if (status != 0)
            return callFailed();
        return wantResult ? topAsInt() : 0;
    }
    // The value on top as a call's result: numbers (and numeric strings) truncated and
    // saturated, booleans as 1/0, anything else 0.
    int topAsInt() const;
    // Logs the error on top unless the scripts' handler took it; returns 0.
    int callFailed();
    // Logs that the handle names no function; returns false.
    static bool missingFunction(int handle);
    int loadAndRun(std::string_view bytes, const std::string& chunkName);
    void openLibraries();

    lua_State* _state = nullptr;
    int _errorHandler = 0; // registry reference of the protected calls' message handler
    int _nextHandle = 1;
    bool _lastCallFailed = false;
    ScriptErrorDelegate* _errorDelegate = nullptr;
    JavaBridgeRetains _javaBridge{*this};
};

} // namespace engine
