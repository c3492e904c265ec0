#include "bindings/lua_gamescene.h"

#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "bindings/binder/Binder.h"

// Classes register in the module's fixed order: CCamera, CMapUnitMgr, CMapResLinkMgr, CGameMap;
// the others join at their places when they are built.
void lua_register_gamescene(lua_State* L)
{
    using M = CMapResLinkMgr;
    binder::Module gamescene(L, "gamescene");
    gamescene.cls<M>("CMapResLinkMgr")
        .method("getInstance", &M::instance)
        .method("LoadDataFile", &M::LoadDataFile)
        .method("SaveDataFile", &M::SaveDataFile)
        .method("getResLink", &M::getResLink)
        .method("AddResLink", &M::AddResLink)
        .method("RemoveResLink", &M::RemoveResLink)
        .method("getDataNum", &M::getDataNum)
        .method("getMapIDByResID", static_cast<void (M::*)(int, int&, std::vector<int>&) const>(&M::getMapIDByResID))
        .method("getMapInfoByOrder", &M::getMapInfoByOrder)
        .method("LoadDescFile", &M::LoadDescFile)
        .method("SaveDescFile", &M::SaveDescFile)
        .method("GetResDesc", &M::GetResDesc)
        .method("GetMapDesc", &M::GetMapDesc)
        .method("SetResDesc", &M::SetResDesc)
        .method("SetMapDesc", &M::SetMapDesc);
}
