#include "bindings/lua_loader.h"

#include "bindings/binder/Binder.h"
#include "bindings/lua_loader_resources.h"

// Classes register in the module's fixed order: CHttpGetMgr, CUpdateUtil, CSmartResMgr, CAsynMgr,
// CVersionMgr, CLaunchMgr, CLoadMgr; the update, version and launch classes join at their places
// when they are built.
void lua_register_loader(lua_State* L)
{
    binder::Module loader(L, "loader");
    registerLoaderResources(loader);
    registerLoadMgr(loader);
}
