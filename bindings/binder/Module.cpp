/*
 * Keeps the Lua table that classes are bound into open for as long as a Module object lives.
 */
#include "bindings/binder/Binder.h"

#include "engine/base/Log.h"

namespace binder {

Module::Module(lua_State* L, const char* name, Table table) : _state(L), _name(name), _table(table)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    if (table == Table::Own) {
        tolua_module(L, name, 0);
        tolua_beginmodule(L, name);
    }
}

Module::~Module()
{
    // Two tables were opened for Table::Own, so two have to be closed, the inner one first.
    if (_table == Table::Own)
        tolua_endmodule(_state);
    tolua_endmodule(_state);
}

const char* Module::baseName(const char* registered, const char* className)
{
    if (!registered)
        engine::log("<binder>base class of %s is not registered; it is bound without one", className);
    return registered;
}

} // namespace binder
