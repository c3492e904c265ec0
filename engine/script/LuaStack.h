#pragma once
// The script VM and its stack: pushes values and objects, runs script files and strings, keeps
// script functions under integer handles and calls them back.

#include "engine/script/JavaBridgeRetains.h"

#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;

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

    void pushInt(int value);
    // 64-bit integers travel as script numbers: exact up to 2^53.
    void pushLong(int64_t value);
    void pushFloat(float value);
    void pushNumber(double value);
    void pushBoolean(bool value);
    void pushString(const char* value); // nil for null
    void pushString(std::string_view value);
    void pushNil();
    // An engine object as an instance of the script class `className` (tracked).
    void pushObject(Ref* object, const char* className);
    // Empties the stack.
    void clean();
    // Drops every value above `index` (0 empties the stack).
    void restoreTop(int index);

    // Each returns the first result of the chunk or function as an int (numbers and numeric
    // strings truncated, booleans as 1/0), or 0 when there is none or the call failed. Failures
    // are logged (see executeFunction).
    int executeString(std::string_view code, const char* chunkName = "[string]");
    int executeScriptFile(const std::string& filename);
    // Calls the global function `name` with the `numArgs` values on top of the stack.
    int executeGlobalFunction(const char* name, int numArgs = 0);
    // Calls the function with that handle with the `numArgs` values on top of the stack.
    int executeFunctionByHandler(int handle, int numArgs);

    // The parts of a call by handle for callers that push the function before its arguments (no
    // values are moved) and that make several calls in a row (the message handler and the
    // handler registry stay on the stack between them, see HandlerCalls in ScriptCall.h).
    // Pushes the protected calls' message handler and then the handler registry; returns the
    // stack index of the message handler.
    int pushCallFrame();
    // Pushes the function with that handle from the registry at `frame` + 1 (true), or logs and
    // pushes nothing.
    bool pushFunctionFromFrame(int frame, int handle);
    // Runs the function below the `numArgs` values on top of the stack, protected by the message
    // handler at `frame`, and leaves the stack with `frame` and the registry on top. Returns the
    // first result as executeFunction does.
    int callInFrame(int frame, int numArgs);
    // Whether the latest of the calls above ended in an error (a missing file, a chunk that does
    // not compile, a runtime error), whoever handled it.
    bool lastCallFailed() const { return _lastCallFailed; }

    // The handler registry. retainFunction keeps the function at `index` alive under a new
    // positive handle (0 when the value is not a function); `thread` is the VM thread whose stack
    // holds it (a binding called from a coroutine gets that coroutine's state).
    int retainFunction(int index) { return retainFunction(_state, index); }
    int retainFunction(lua_State* thread, int index);
    bool hasFunction(int handle) const;
    // Pushes the function (true) or logs and pushes nothing.
    bool pushFunctionByHandler(int handle);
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
    // `handlerIndex`; the first result as an int, the error logged; pops the function's values.
    int finishProtectedCall(int handlerIndex, int numArgs);
    static void logMissingFunction(int handle);
    int loadAndRun(std::string_view bytes, const std::string& chunkName);
    void openLibraries();

    lua_State* _state = nullptr;
    int _handlersTable = 0;
    int _errorHandler = 0; // registry reference of the protected calls' message handler
    int _nextHandle = 1;
    bool _lastCallFailed = false;
    ScriptErrorDelegate* _errorDelegate = nullptr;
    JavaBridgeRetains _javaBridge{*this};
};

} // namespace engine
