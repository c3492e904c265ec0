/*
 * Exposes the map side of the game to Lua as one module, gamescene. A helper opens its class on
 * the module it is handed by reference and chains pairs of a script name and a member pointer onto
 * it, so a script call on such a name runs the C++ member beside it. No camera, map or manager is
 * created here and no state is kept: the classes supply their shared objects through instance or
 * getInstance when a script asks. The order of registration and the script-side strings are what
 * other code leans on.
 */
#include "bindings/lua_gamescene.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"
#include "FrameWork/chara/CBaseChara.h"
#include "bindings/binder/Binder.h"

namespace {

// Member pointers are handed to the binder but not called in this function, so registration does
// not need a camera to exist yet. The shared camera is first asked for when a script uses
// constructor or getInstance.
void registerCamera(binder::Module& gamescene)
{
    using C = CCamera;
    // The string is what scripts call and the pointer is what runs, so the two can change
    // separately. Renaming C::focus needs an edit to the pointer alone, while editing the string
    // focus breaks the scripts that use it. The constructor entry goes through C::instance and the
    // getInstance entry through C::getInstance, two separate C++ functions.
    gamescene.cls<C>("CCamera")
        // One camera per process: the scripts' constructor hands out that one.
        .method("constructor", &C::instance)
        .method("getInstance", &C::getInstance)
        .method("update", &C::update)
        .method("tradeTarget", &C::tradeTarget)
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

// Registers two classes, the base first, so that CObjMgrBase is already in the module when
// CMapUnitMgr names it as its parent. Swapping the two statements would make the derived class
// refer to a base that is not registered yet.
void registerMapUnits(binder::Module& gamescene)
{
    // The base is registered for method lookup only: the scripts reach the units through the manager.
    gamescene.cls<CObjMgrBase>("CObjMgrBase");
    using U = CMapUnitMgr;
    // Here constructor and getInstance both point to U::getInstance, so the two script names take
    // the same path to the same manager; CCamera and CGameMap use instance for their constructor
    // entry instead. The base argument records the parent class, to which no methods are bound in
    // this function.
    gamescene.cls<U>("CMapUnitMgr", binder::base<CObjMgrBase>)
        // One unit manager per process: the scripts' constructor hands out that one.
        .method("constructor", &U::getInstance)
        .method("getInstance", &U::getInstance)
        .method("loadAllUnitData", &U::loadAllUnitData)
        .method("setLvJumpOpenState", &U::setLvJumpOpenState)
        .method("getLvJumpOpenState", &U::getLvJumpOpenState)
        .method("setNpcVisibleState", &U::setNpcVisibleState)
        .method("getDataNum", &U::getDataNum)
        .method("getMapInfoByOrder", &U::getMapInfoByOrder)
        .method("getResId", &U::getResId)
        .method("getMapUnitNum", &U::getMapUnitNum)
        .method("getMapUnitInfoByOrder", &U::getMapUnitInfoByOrder)
        .method("haveNpc", &U::haveNpc)
        .method("getAllUnitInfoById", &U::getAllUnitInfoById)
        .method("getNpcUnitPos", &U::getNpcUnitPos)
        .method("getNpcUnitPosVec", &U::getNpcUnitPosVec)
        .method("getMapJumpPoint", &U::getMapJumpPoint)
        .method("getMapJumpPointVec", &U::getMapJumpPointVec)
        .method("getCurJumpId", &U::getCurJumpId)
        .method("getLinkMapIdByMapInfo", &U::getLinkMapIdByMapInfo)
        .method("getJumpOutListByInID", &U::getJumpOutListByInID)
        .method("genUnitIDByInfo", &U::genUnitIDByInfo)
        .method("addUnitInfo", &U::addUnitInfo)
        .method("removeUnitInfo", &U::removeUnitInfo)
        .method("applyUnitChange", &U::applyUnitChange)
        .method("checkError", &U::checkError)
        .method("repairAllError", &U::repairAllError);
}

// One chain carries the whole class, and the comments inside it only group the entries for
// reading. Script names must stay distinct across all the groups, because in a Lua table one key
// holds one value.
void registerGameMap(binder::Module& gamescene)
{
    using G = CGameMap;
    // The casts on getImgBorder, PlayDBEffect and ClearDBEffect name the exact signature, since
    // the address of an overloaded member has no single type for a template to deduce. Scripts get
    // the const getImgBorder with one read-only and two writable Vec2 parameters, and the forms of
    // the two effect calls that take a single int. If another member bound here gains an overload,
    // its plain address stops compiling and needs the same kind of cast.
    gamescene.cls<G>("CGameMap")
        // The map is one per process: the scripts' constructor hands out that one.
        .method("constructor", &G::instance)
        .method("getInstance", &G::getInstance)
        .method("Destory", &G::Destory)
        .method("loadMap", &G::loadMap)
        .method("loadResLinkInfo", &G::loadResLinkInfo)
        .method("getCurrentMapId", &G::getCurrentMapId)
        .method("getMapWidth", &G::getMapWidth)
        .method("getMapHeight", &G::getMapHeight)
        .method("getMapSize", &G::getMapSize)
        .method("isUseTileMap", &G::isUseTileMap)
        .method("getMapInfoPath", &G::getMapInfoPath)
        .method("getMapResPath", &G::getMapResPath)
        .method("getCurMapInfoPath", &G::getCurMapInfoPath)
        .method("getMapDataPath", &G::getMapDataPath)
        .method("getMapMaxColAndRow", &G::getMapMaxColAndRow)
        .method("checkTileMapRes", &G::checkTileMapRes)
        .method("getTilePoint", &G::getTilePoint)
        .method("getPixelPoint", &G::getPixelPoint)
        .method("setScale", &G::setScale)
        .method("clearAllMapObj", &G::clearAllMapObj)
        // picture and streaming
        .method("MapBreak", &G::MapBreak)
        .method("activeToolUse", &G::activeToolUse)
        .method("releaseToolUse", &G::releaseToolUse)
        .method("addMapToAsyn", &G::addMapToAsyn)
        .method("getImgBorder", static_cast<void (G::*)(const engine::Vec2&, engine::Vec2&, engine::Vec2&) const>(
                                    &G::getImgBorder))
        .method("initPreloadFocus", &G::initPreloadFocus)
        .method("loadMapImage", &G::loadMapImage)
        .method("preloadMapByFocus", &G::preloadMapByFocus)
        .method("setBlockDirty", &G::setBlockDirty)
        .method("setShowBlock", &G::setShowBlock)
        .method("setShowGrid", &G::setShowGrid)
        .method("visitTiledMap", &G::visitTiledMap)
        // walkability, blocks and areas
        .method("isBlockByPos", &G::isBlockByPos)
        .method("isWalkByPos", &G::isWalkByPos)
        .method("isBlockByColAndRow", &G::isBlockByColAndRow)
        .method("isWalkByColAndRow", &G::isWalkByColAndRow)
        .method("isPureWalkByColAndRow", &G::isPureWalkByColAndRow)
        .method("isMaskByPos", &G::isMaskByPos)
        .method("getGridValueByPos", &G::getGridValueByPos)
        .method("getRoadDataSize", &G::getRoadDataSize)
        .method("getRoadDataByIndex", &G::getRoadDataByIndex)
        .method("SetDynamicBlockState", &G::SetDynamicBlockState)
        .method("GetDynamicBlockState", &G::GetDynamicBlockState)
        .method("OpenAllDynamicBlock", &G::OpenAllDynamicBlock)
        .method("CloseAllDynamicBlock", &G::CloseAllDynamicBlock)
        .method("GetDynamicBlockCount", &G::GetDynamicBlockCount)
        .method("GetDBIndexByOrder", &G::GetDBIndexByOrder)
        .method("PlayDBEffect", static_cast<void (G::*)(int)>(&G::PlayDBEffect))
        .method("ClearDBEffect", static_cast<void (G::*)(int)>(&G::ClearDBEffect))
        .method("AddDBEffectInfo", &G::AddDBEffectInfo)
        .method("ChangeDBEffectInfo", &G::ChangeDBEffectInfo)
        .method("RemoveDBEffectInfo", &G::RemoveDBEffectInfo)
        .method("SetDBEffectAlphaState", &G::SetDBEffectAlphaState)
        .method("GetDBEffectAlphaState", &G::GetDBEffectAlphaState)
        .method("GetDBEffectNum", &G::GetDBEffectNum)
        .method("GetDBEffectInfoByOrder", &G::GetDBEffectInfoByOrder)
        .method("SetMaskBlockState", &G::SetMaskBlockState)
        .method("OpenAllMaskBlock", &G::OpenAllMaskBlock)
        .method("CloseAllMaskBlock", &G::CloseAllMaskBlock)
        .method("GetMaskBlockCount", &G::GetMaskBlockCount)
        .method("GetMaskIndexByOrder", &G::GetMaskIndexByOrder)
        .method("AddMaskEffectInfo", &G::AddMaskEffectInfo)
        .method("RemoveMaskEffectInfo", &G::RemoveMaskEffectInfo)
        .method("GetMaskEffectNum", &G::GetMaskEffectNum)
        .method("GetMaskEffectInfoByOrder", &G::GetMaskEffectInfoByOrder)
        .method("AddArea", &G::AddArea)
        .method("ChangeAreaRect", &G::ChangeAreaRect)
        .method("DelArea", &G::DelArea)
        .method("IsAreaExsit", &G::IsAreaExsit)
        .method("getAreaNum", &G::getAreaNum)
        .method("getAreaInfoByOrder", &G::getAreaInfoByOrder)
        .method("GetAreaCenterByIndex", &G::GetAreaCenterByIndex)
        .method("ActiveOneArea", &G::ActiveOneArea)
        .method("UnactiveOneArea", &G::UnactiveOneArea)
        .method("UnactiveAllArea", &G::UnactiveAllArea)
        .method("IsInActiveArea", &G::IsInActiveArea)
        .method("GetActiveAreaCenter", &G::GetActiveAreaCenter)
        // paths
        .method("findAstarPathByLua", &G::findAstarPathByLua);
}

} // namespace

// Classes register in the module's fixed order: CCamera, CMapUnitMgr, CMapResLinkMgr, CGameMap.
void lua_register_gamescene(lua_State* L)
{
    // The module object ties the Lua state to the name gamescene. It is a local that the helpers
    // borrow by reference, so it has to stay in scope until the last class is registered.
    binder::Module gamescene(L, "gamescene");
    registerCamera(gamescene);
    // Adds two classes to the module, not one: CObjMgrBase goes in directly ahead of CMapUnitMgr.
    registerMapUnits(gamescene);
    using M = CMapResLinkMgr;
    // This class is bound inline because it sits third, between two helpers. It has no constructor
    // entry, so scripts reach it through getInstance, which points to M::instance. The cast on
    // getMapIDByResID selects the const overload taking an int, an int& and a vector<int>&; the
    // last two are writable, so that form can hand results back through its parameters.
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
    // Must stay after the link manager to keep the fixed order, in which CGameMap comes last.
    registerGameMap(gamescene);
}
