#include "bindings/binder/Binder.h"

#include "engine/base/Log.h"

namespace binder {

Module::Module(lua_State* L, const char* name) : _state(L), _name(name)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
}

Module::~Module() { tolua_endmodule(_state); }

const char* Module::baseName(const char* registered, const char* className)
{
    if (!registered)
        engine::log("<binder>base class of %s is not registered; it is bound without one", className);
    return registered;
}

} // namespace binder
