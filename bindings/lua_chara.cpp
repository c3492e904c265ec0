/*
 * Publishes the character class chain to Lua: CLogicObj on top of the engine node and CBaseChara
 * on top of CLogicObj, with the manager and the drawn classes added through functions declared in
 * lua_chara_render.h. lua_register_chara opens the module and calls one function per class, and
 * all of them write into that same open module. The sequence matters because a class is linked to
 * its base when it is registered.
 */
#include "bindings/lua_chara.h"

#include "FrameWork/chara/CBaseChara.h"
#include "FrameWork/chara/CLogicObj.h"
#include "bindings/binder/Binder.h"
#include "bindings/lua_chara_render.h"

// Classes register in the module's fixed order, each after its base: CCharaMgr, CLogicObj,
// CBaseChara, CRenderObj, CChara. Each class has its own function below; the ones not built yet
// join at their places.
namespace {

void registerLogicObj(binder::Module& chara)
{
    using C = CLogicObj;
    // engine::Node is not registered by this module, so its own registration has to come first.
    // Otherwise the class is bound without a base, as the message in Module::baseName says, and
    // scripts lose the inherited node methods.
    chara.cls<C>("CLogicObj", binder::base<engine::Node>)
        .ctor<>()
        .method("Init", &C::Init)
        .method("SetPos", &C::SetPos)
        .method("GetPos", &C::GetPos)
        .method("GetWorldPosX", &C::GetWorldPosX)
        .method("GetWorldPosY", &C::GetWorldPosY)
        .method("SetTilePos", &C::SetTilePos)
        .method("GetTilePos", &C::GetTilePos)
        .method("SetDir", &C::SetDir)
        .method("GetDir", &C::GetDir)
        .method("GetFaceAngle", &C::GetFaceAngle)
        .method("DirToPoint", &C::DirToPoint)
        .method("GetDirPoint", &C::GetDirPoint)
        .method("GetFacePoint", &C::GetFacePoint)
        .method("GetHitBackPoint", &C::GetHitBackPoint)
        .method("GetHitBackPointWithAngle", &C::GetHitBackPointWithAngle)
        .method("Stop", &C::Stop)
        .method("isMoveing", &C::isMoveing)
        .method("SetMoveSpeed", &C::SetMoveSpeed)
        .method("GetMoveSpeed", &C::GetMoveSpeed)
        .method("SetMoveSpeedAdd", &C::SetMoveSpeedAdd)
        .method("SetMoveShouldSend", &C::SetMoveShouldSend)
        .method("StopActionMoving", &C::StopActionMoving)
        .method("SetCustomerZorder", &C::SetCustomerZorder)
        .method("SetShake", &C::SetShake)
        .method("GetBestWalkPoint", &C::GetBestWalkPoint)
        .method("RegistScriptRoadFunc", &C::RegistScriptRoadFunc)
        .method("RegistScriptDestFunc", &C::RegistScriptDestFunc)
        .method("GetPosType", &C::GetPosType)
        .method("SetPosType", &C::SetPosType);
}

void registerBaseChara(binder::Module& chara)
{
    using C = CBaseChara;
    // IsEqual is picked by argument count: one argument is another CBaseChara, two are an int and
    // a 64-bit integer. The casts name the exact form, const included, since the bare name is
    // ambiguous. Init and Stop are bound again although CLogicObj has them, so a CBaseChara finds
    // these entries before the inherited ones.
    chara.cls<C>("CBaseChara", binder::base<CLogicObj>)
        .ctor<>()
        .method("Init", &C::Init)
        .method("SetCharTypeID", &C::SetCharTypeID)
        .method("GetCharTypeID", &C::GetCharTypeID)
        .method("SetIndex", &C::SetIndex)
        .method("GetIndex", &C::GetIndex)
        .method("IsEqual", binder::overloads(static_cast<bool (C::*)(const C*) const>(&C::IsEqual),
                                             static_cast<bool (C::*)(int, int64_t) const>(&C::IsEqual)))
        .method("IsEqualCharType", &C::IsEqualCharType)
        .method("SetGridBound", &C::SetGridBound)
        .method("GetGridBound", &C::GetGridBound)
        .method("SetUpdateGridState", &C::SetUpdateGridState)
        .method("SetMask", &C::SetMask)
        .method("isMask", &C::isMask)
        .method("SetRenderLayer", &C::SetRenderLayer)
        .method("GetRenderLayer", &C::GetRenderLayer)
        .method("SetSpecialFlag", &C::SetSpecialFlag)
        .method("SetWarFlag", &C::SetWarFlag)
        .method("Update", &C::Update)
        .method("Stop", &C::Stop)
        .method("RunTo", &C::RunTo)
        .method("RunToPos", &C::RunToPos)
        .method("RunToTile", &C::RunToTile)
        .method("RunAStarToPos", &C::RunAStarToPos)
        .method("RunAStarToTile", &C::RunAStarToTile)
        .method("RunStraightToPos", &C::RunStraightToPos)
        .method("RunStraightToTile", &C::RunStraightToTile)
        .method("ResumeMove", &C::ResumeMove)
        .method("jumpTo", &C::jumpTo)
        .method("SetAction", &C::SetAction)
        .method("SetGlobalScale", &C::SetGlobalScale)
        .method("IsInBound", &C::IsInBound);
}

} // namespace

void lua_register_chara(lua_State* L)
{
    // Its destructor closes the module, so it has to outlive the calls below.
    binder::Module chara(L, "chara");
    registerCharaMgr(chara);
    registerLogicObj(chara);
    // Uses CLogicObj as its base, so swapping this call with the one before would bind CBaseChara
    // without it.
    registerBaseChara(chara);
    registerRenderObj(chara);
    registerChara(chara);
}
