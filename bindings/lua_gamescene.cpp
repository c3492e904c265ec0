#include "bindings/lua_gamescene.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "bindings/binder/Binder.h"

// Classes register in the module's fixed order: CCamera, CMapUnitMgr, CMapResLinkMgr, CGameMap;
// the others join at their places when they are built.
void lua_register_gamescene(lua_State* L)
{
    binder::Module gamescene(L, "gamescene");
    {
        using C = CCamera;
        gamescene.cls<C>("CCamera")
            .ctor<>()
            .method("getInstance", &C::getInstance)
            .method("update", &C::update)
            .method("SetShake", &C::SetShake)
            .method("cameraMove", &C::cameraMove)
            .method("stopMove", &C::stopMove)
            .method("checkBorder", &C::checkBorder)
            .method("focus", &C::focus)
            .method("focusLT", &C::focusLT)
            .method("convertScreenToWorld", &C::convertScreenToWorld)
            .method("convertWorldToScreen", &C::convertWorldToScreen)
            .method("getScaleSize", &C::getScaleSize)
            .method("getViewCenterPos", &C::getViewCenterPos)
            .method("getViewLeftTopPos", &C::getViewLeftTopPos)
            .method("isRectInView", &C::isRectInView)
            .method("scaleMap", &C::scaleMap)
            .method("scaleMapCustom", &C::scaleMapCustom)
            .method("timeScaleMapCustom", &C::timeScaleMapCustom)
            .method("resetScaleMapCustom", &C::resetScaleMapCustom);
    }
    using M = CMapResLinkMgr;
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
