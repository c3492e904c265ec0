/*
 * Binds the effect classes to Lua: parallax backgrounds, advanced effects with their data, and
 * simple effects. lua_register_effect opens the module and each register function adds its classes
 * to it; lua_register_effect_skeleton receives the same module to add its part. Manager functions
 * with long argument lists are bound with a tuple of defaults and a count of required arguments,
 * so scripts can leave off the tail. Fields of plain data records are read by small free functions
 * that are bound as methods.
 */
#include "bindings/lua_effect.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CAdvEffect.h"
#include "FrameWork/FW_Effect/CParallaxDataMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/ParallaxLayer.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "bindings/binder/Binder.h"
#include "bindings/binder/Defaults.h"
#include "bindings/lua_effect_skeleton.h"

#include <tuple>

namespace {

// resource id, x, y | position type, direction, loop, fps, layer, z type, end-on-finish, scale group
constexpr std::tuple<int, int, int, int, int, bool, int, int, int, bool, int> kStartDefaults{0, 0, 0, 0,     2, false,
                                                                                            0, 2, 0, true, 0};
// resource id, node, x, y | direction, loop, fps, z type, end-on-finish, scale group
constexpr std::tuple<int, engine::Node*, int, int, int, bool, int, int, bool, int> kAttachDefaults{
    0, nullptr, 0, 0, 2, false, 0, 1, true, 0};
// The single parameter is optional because the binding sets the required count to 0:
// ClearAllSimpelEff() in a script calls the function with 0.
constexpr std::tuple<int> kClearDefaults{0};
// Only the second value can take effect, as the scale itself is required: SetGlobalScale(2)
// becomes (2, 0). The 1.0 keeps the tuple in step with the parameter list.
constexpr std::tuple<float, int> kGlobalScaleDefaults{1.0f, 0};

void registerSimpleEffect(binder::Module& effect)
{
    using E = CSimpleEffect;
    // engine::Sprite must already be registered by another module, or the class is bound without
    // it and scripts cannot call sprite methods on an effect. The constructor lets scripts create
    // effects of their own, apart from CSimpleEffMgr.
    effect.cls<E>("CSimpleEffect", binder::base<engine::Sprite>)
        .ctor<>()
        .method("StartToLayer", &E::StartToLayer)
        .method("StartToNode", &E::StartToNode)
        .method("End", &E::End)
        .method("Update", &E::Update)
        .method("SetEffectID", &E::SetEffectID)
        .method("GetEffectID", &E::GetEffectID)
        .method("SetDir", &E::SetDir)
        .method("SetDirType", &E::SetDirType)
        .method("SetLoopState", &E::SetLoopState)
        .method("SetFPS", &E::SetFPS)
        .method("SetFPSTimes", &E::SetFPSTimes)
        .method("SetFPSTimesLast", &E::SetFPSTimesLast)
        .method("SetFrameBound", &E::SetFrameBound)
        .method("SetPos", &E::SetPos)
        .method("GetPos", &E::GetPos)
        .method("SetPosType", &E::SetPosType)
        .method("SetSpot", &E::SetSpot)
        .method("GetSpot", &E::GetSpot)
        .method("SetZType", &E::SetZType)
        .method("SetAlpha", &E::SetAlpha)
        .method("FadeIn", &E::FadeIn)
        .method("FadeOut", &E::FadeOut)
        .method("SetBlendMode", &E::SetBlendMode)
        .method("SetColor", &E::SetColor)
        .method("ResetColor", &E::ResetColor)
        .method("SetHSLColor", &E::SetHSLColor)
        .method("ResetHSLColor", &E::ResetHSLColor)
        .method("SetRotation", &E::SetRotation)
        .method("SetScale", &E::SetScale)
        .method("SetScaleEx", &E::SetScaleEx)
        .method("GetScale", &E::GetScale)
        .method("SetGlobalScale", &E::SetGlobalScale)
        .method("SetOrgScale", &E::SetOrgScale)
        .method("Pause", &E::Pause)
        .method("Resume", &E::Resume)
        .method("IsFinish", &E::IsFinish)
        .method("GetRect", &E::GetRect)
        .method("GetResSize", &E::GetResSize)
        .method("DrawSelBox", &E::DrawSelBox)
        .method("ShowSelBox", &E::ShowSelBox);
}

void registerSimpleEffMgr(binder::Module& effect)
{
    using M = CSimpleEffMgr;
    // StartSimpleEff takes 3 to 11 arguments. The call (12, 100, 50) runs with position type 0,
    // direction 2, loop off, fps 0, layer 2, z type 0, end-on-finish on and scale group 0. Only
    // trailing arguments can be left out, so passing a layer means also passing the four values
    // before it. StartSimpleEffAttach needs 4 arguments, as the node is required too, and its z
    // type defaults to 1 instead of 0.
    effect.cls<M>("CSimpleEffMgr")
        .method("getInstance", &M::getInstance)
        .method("StartSimpleEff", binder::withDefaults<&M::StartSimpleEff, kStartDefaults, 3>())
        .method("StartSimpleEffAttach", binder::withDefaults<&M::StartSimpleEffAttach, kAttachDefaults, 4>())
        .method("EndSimpleEff", &M::EndSimpleEff)
        .method("FadeEndSimpleEff", &M::FadeEndSimpleEff)
        .method("ClearAllSimpelEff", binder::withDefaults<&M::ClearAllSimpelEff, kClearDefaults, 0>())
        .method("Destroy", &M::Destroy)
        .method("Update", &M::Update)
        .method("Pause", &M::Pause)
        .method("Resume", &M::Resume)
        .method("SetGlobalScale", binder::withDefaults<&M::SetGlobalScale, kGlobalScaleDefaults, 1>())
        .method("GetEffect", &M::GetEffect)
        .method("HasEffect", &M::HasEffect)
        .method("GetEffectResIdByUniqueId", &M::GetEffectResIdByUniqueId)
        .method("SetEffectPos", &M::SetEffectPos)
        .method("GetEffectPos", &M::GetEffectPos)
        .method("SetEffectSpot", &M::SetEffectSpot)
        .method("GetEffectSpot", &M::GetEffectSpot)
        .method("SetEffectDir", &M::SetEffectDir)
        .method("SetEffectColor", &M::SetEffectColor)
        .method("ResetEffectColor", &M::ResetEffectColor)
        .method("SetEffectHSLColor", &M::SetEffectHSLColor)
        .method("ResetEffectHSLColor", &M::ResetEffectHSLColor)
        .method("SetEffectAlpha", &M::SetEffectAlpha)
        .method("SetEffectBlendMode", &M::SetEffectBlendMode)
        .method("SetEffectFrameBound", &M::SetEffectFrameBound)
        .method("SetEffectRotation", &M::SetEffectRotation)
        .method("SetEffectScale", &M::SetEffectScale)
        .method("SetEffectScaleEx", &M::SetEffectScaleEx)
        .method("SetEffectZType", &M::SetEffectZType)
        .method("SetEffectFPS", &M::SetEffectFPS)
        .method("SetEffectVisible", &M::SetEffectVisible)
        .method("SetEffectFade", &M::SetEffectFade)
        .method("GetEffectBoundingBox", &M::GetEffectBoundingBox)
        .method("ShowSelBox", &M::ShowSelBox)
        .method("LoadAllEffInfo", &M::LoadAllEffInfo)
        .method("SaveAllEffInfo", &M::SaveAllEffInfo)
        .method("SetEffInfo", &M::SetEffInfo)
        .method("SetEffInfoScale", &M::SetEffInfoScale)
        .method("SetEffDirType", &M::SetEffDirType)
        .method("ResetAllEffScale", &M::ResetAllEffScale)
        .method("GetEffInfoSpot", &M::GetEffInfoSpot)
        .method("GetEffInfoFPS", &M::GetEffInfoFPS)
        .method("GetEffInfoScale", &M::GetEffInfoScale)
        .method("GetEffInfoDirType", &M::GetEffInfoDirType);
}

// ---- parallax backgrounds and advanced effects

int parallaxDataId(ParallaxData* data) { return data->id; }
// Returns a copy, so the text stays valid for the binding even if the record changes or goes away
// afterwards.
std::string parallaxDataName(ParallaxData* data) { return data->name; }
// The cast makes the narrowing from size_t to the int given to scripts explicit.
int parallaxDataSpriteCount(ParallaxData* data) { return static_cast<int>(data->sprites.size()); }

void registerParallax(binder::Module& effect)
{
    // binder::instance takes a free function whose first parameter is the object, so data:GetId()
    // passes data in as that parameter. No constructor is bound, so scripts read the records they
    // are given and do not make them.
    effect.cls<ParallaxData>("ParallaxData")
        .method("GetId", binder::instance(&parallaxDataId))
        .method("GetName", binder::instance(&parallaxDataName))
        .method("GetSpriteCount", binder::instance(&parallaxDataSpriteCount));
    using M = CParallaxDataMgr;
    // This manager has a constructor as well as getInstance. An object a script makes with the
    // constructor is a separate one from the object getInstance returns.
    effect.cls<M>("CParallaxDataMgr")
        .ctor<>()
        .method("getInstance", &M::getInstance)
        .method("Init", &M::Init)
        .method("Release", &M::Release)
        .method("GetParallaxLayer", &M::GetParallaxLayer)
        .method("SetParallaxLayerData", &M::SetParallaxLayerData)
        .method("SetParallaxLayerDataByIndex", &M::SetParallaxLayerDataByIndex)
        .method("ClearParallaxLayer", &M::ClearParallaxLayer)
        .method("GetParallaxData", &M::GetParallaxData)
        .method("IsParallaxDataExsit", &M::IsParallaxDataExsit)
        .method("GetParallaxDataNum", &M::GetParallaxDataNum)
        .method("ToolGetParallaxDataByIndex", &M::ToolGetParallaxDataByIndex)
        .method("ToolGetParallaxDataByOrder", &M::ToolGetParallaxDataByOrder)
        .method("AddDefaultData", &M::AddDefaultData)
        .method("SetParallaxData", &M::SetParallaxData)
        .method("DeleteParallaxData", &M::DeleteParallaxData)
        .method("SaveDataFile", &M::SaveDataFile);
    using L = ParallaxLayer;
    // L stands for ParallaxLayer here, not for the Lua state as in the functions that take one.
    // Scripts are offered both the constructor and create, and engine::Layer has to be registered
    // earlier for its methods to be inherited.
    effect.cls<L>("ParallaxLayer", binder::base<engine::Layer>)
        .ctor<>()
        .method("create", &L::create)
        .method("init", &L::init)
        .method("addSprite", &L::addSprite)
        .method("clearAllSprite", &L::clearAllSprite)
        .method("getChild", &L::getChild)
        .method("getChildRatio", &L::getChildRatio)
        .method("setChildRatio", &L::setChildRatio)
        .method("getChildOffset", &L::getChildOffset)
        .method("setChildOffset", &L::setChildOffset)
        .method("MovePos", &L::MovePos);
}

// These helpers dereference data directly. They rely on the binder's check for a live native
// object, which comes before the call, so they need no null test of their own.
int advEffDataId(AdvEffData* data) { return data->id; }
std::string advEffDataName(AdvEffData* data) { return data->name; }
int advEffDataNodeCount(AdvEffData* data) { return static_cast<int>(data->nodes.size()); }

// composition id, x, y | position type, direction, loop, layer, z type, end-on-finish
constexpr std::tuple<int, int, int, int, int, bool, int, int, bool> kAdvStartDefaults{0, 0, 0, 0, 2, false, 2, 0, true};
// composition id, node, x, y | direction, loop, z type, end-on-finish
constexpr std::tuple<int, engine::Node*, int, int, int, bool, int, bool> kAdvAttachDefaults{0, nullptr, 0, 0,
                                                                                            2, false, 1, true};

void registerAdvEffect(binder::Module& effect)
{
    effect.cls<AdvEffData>("AdvEffData")
        .method("GetId", binder::instance(&advEffDataId))
        .method("GetName", binder::instance(&advEffDataName))
        .method("GetNodeCount", binder::instance(&advEffDataNodeCount));
    using D = CAdvEffDataMgr;
    // Neither a constructor nor getInstance is bound here, so a script can work only with an
    // object that native code hands out; CAdvEffMgr binds GetDataMgr for scripts.
    effect.cls<D>("CAdvEffDataMgr")
        .method("Init", &D::Init)
        .method("LoadDataFile", &D::LoadDataFile)
        .method("SaveDataFile", &D::SaveDataFile)
        .method("Release", &D::Release)
        .method("GetData", &D::GetData)
        .method("IsDataExsit", &D::IsDataExsit)
        .method("GetDataNum", &D::GetDataNum)
        .method("ToolGetDataByIndex", &D::ToolGetDataByIndex)
        .method("ToolGetDataByOrder", &D::ToolGetDataByOrder)
        .method("AddDefaultData", &D::AddDefaultData)
        .method("DeleteData", &D::DeleteData);
    using E = CAdvEffect;
    // Unlike CSimpleEffect, this class binds no constructor of its own. Its base engine::Sprite
    // has to be registered before this module.
    effect.cls<E>("CAdvEffect", binder::base<engine::Sprite>)
        .method("SetAdvEffData", &E::SetAdvEffData)
        .method("StartToLayer", &E::StartToLayer)
        .method("StartToNode", &E::StartToNode)
        .method("SetDir", &E::SetDir)
        .method("SetLoopState", &E::SetLoopState)
        .method("SetPos", &E::SetPos)
        .method("SetPosType", &E::SetPosType)
        .method("SetZType", &E::SetZType)
        .method("SetGlobalScale", &E::SetGlobalScale)
        .method("SetScale", &E::SetScale)
        .method("SetScaleEx", &E::SetScaleEx)
        .method("SetRotation", &E::SetRotation)
        .method("Update", &E::Update)
        .method("IsFinish", &E::IsFinish)
        .method("End", &E::End)
        .method("Pause", &E::Pause)
        .method("Resume", &E::Resume);
    using M = CAdvEffMgr;
    // StartAdvEff(3, 10, 20) runs with position type 0, direction 2, loop off, layer 2, z type 0
    // and end-on-finish on. StartAdvEffAttach(3, node, 0, 0) gets direction 2, loop off, z type 1
    // and end-on-finish on. Neither has the fps and scale group of the simple effects, so
    // positions differ: the seventh argument is the layer here but fps in StartSimpleEff.
    // SetGlobalScale is bound without defaults here, so scripts pass its full argument list.
    effect.cls<M>("CAdvEffMgr")
        .method("getInstance", &M::getInstance)
        .method("LoadAdvEffData", &M::LoadAdvEffData)
        .method("GetDataMgr", &M::GetDataMgr)
        .method("StartAdvEff", binder::withDefaults<&M::StartAdvEff, kAdvStartDefaults, 3>())
        .method("StartAdvEffAttach", binder::withDefaults<&M::StartAdvEffAttach, kAdvAttachDefaults, 4>())
        .method("EndAdvEff", &M::EndAdvEff)
        .method("HasEffect", &M::HasEffect)
        .method("GetEffect", &M::GetEffect)
        .method("SetEffectPos", &M::SetEffectPos)
        .method("SetGlobalScale", &M::SetGlobalScale)
        .method("Pause", &M::Pause)
        .method("Resume", &M::Resume)
        .method("Update", &M::Update)
        .method("ClearAllAdvEff", &M::ClearAllAdvEff)
        .method("Destroy", &M::Destroy);
}

} // namespace

void lua_register_effect(lua_State* L)
{
    // Keeps the module open until the function returns; the calls below depend on that.
    binder::Module effect(L, "effect");
    registerParallax(effect);
    registerAdvEffect(effect);
    // Takes the open module and not the lua_State, so it has to be called while effect is still
    // alive.
    lua_register_effect_skeleton(effect);
    registerSimpleEffect(effect);
    registerSimpleEffMgr(effect);
}
