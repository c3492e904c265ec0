#include "bindings/lua_effect.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "bindings/binder/Binder.h"
#include "bindings/lua_effect_skeleton.h"

#include <tuple>
#include <utility>

namespace {

template <typename M>
struct MethodTraits;
template <typename C, typename R, typename... P>
struct MethodTraits<R (C::*)(P...)> {
    using Class = C;
    using Result = R;
    using Params = std::tuple<P...>;
};

// `Method` called with the first `Given` arguments from the script and the rest from `Defaults`
// (a tuple of every parameter; the entries of the required ones are not used).
template <auto Method, const auto& Defaults, size_t Given, typename = std::make_index_sequence<Given>>
struct Leading;

template <auto Method, const auto& Defaults, size_t Given, size_t... I>
struct Leading<Method, Defaults, Given, std::index_sequence<I...>> {
    using Traits = MethodTraits<decltype(Method)>;
    using Params = typename Traits::Params;

    static typename Traits::Result call(typename Traits::Class* self, std::tuple_element_t<I, Params>... given)
    {
        return callAll(self, std::forward_as_tuple(given...), std::make_index_sequence<std::tuple_size_v<Params>>{});
    }

    template <typename GivenTuple, size_t... J>
    static typename Traits::Result callAll(typename Traits::Class* self, GivenTuple given, std::index_sequence<J...>)
    {
        return (self->*Method)(pick<J>(given)...);
    }

    template <size_t J, typename GivenTuple>
    static std::tuple_element_t<J, Params> pick(GivenTuple& given)
    {
        if constexpr (J < Given)
            return std::get<J>(given);
        else
            return std::get<J>(Defaults);
    }
};

// Overloads for every argument count from `Required` to all of them.
template <auto Method, const auto& Defaults, size_t Required, size_t... K>
auto withDefaults(std::index_sequence<K...>)
{
    return binder::overloads(binder::instance(&Leading<Method, Defaults, Required + K>::call)...);
}

template <auto Method, const auto& Defaults, size_t Required>
auto withDefaults()
{
    constexpr size_t all = std::tuple_size_v<typename MethodTraits<decltype(Method)>::Params>;
    return withDefaults<Method, Defaults, Required>(std::make_index_sequence<all - Required + 1>{});
}

// resource id, x, y | position type, direction, loop, fps, layer, z type, end-on-finish, scale group
constexpr std::tuple<int, int, int, int, int, bool, int, int, int, bool, int> kStartDefaults{0, 0, 0, 0,     2, false,
                                                                                            0, 2, 0, true, 0};
// resource id, node, x, y | direction, loop, fps, z type, end-on-finish, scale group
constexpr std::tuple<int, engine::Node*, int, int, int, bool, int, int, bool, int> kAttachDefaults{
    0, nullptr, 0, 0, 2, false, 0, 1, true, 0};
constexpr std::tuple<int> kClearDefaults{0};
constexpr std::tuple<float, int> kGlobalScaleDefaults{1.0f, 0};

void registerSimpleEffect(binder::Module& effect)
{
    using E = CSimpleEffect;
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
    effect.cls<M>("CSimpleEffMgr")
        .method("getInstance", &M::getInstance)
        .method("StartSimpleEff", withDefaults<&M::StartSimpleEff, kStartDefaults, 3>())
        .method("StartSimpleEffAttach", withDefaults<&M::StartSimpleEffAttach, kAttachDefaults, 4>())
        .method("EndSimpleEff", &M::EndSimpleEff)
        .method("FadeEndSimpleEff", &M::FadeEndSimpleEff)
        .method("ClearAllSimpelEff", withDefaults<&M::ClearAllSimpelEff, kClearDefaults, 0>())
        .method("Destroy", &M::Destroy)
        .method("Update", &M::Update)
        .method("Pause", &M::Pause)
        .method("Resume", &M::Resume)
        .method("SetGlobalScale", withDefaults<&M::SetGlobalScale, kGlobalScaleDefaults, 1>())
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

} // namespace

void lua_register_effect(lua_State* L)
{
    binder::Module effect(L, "effect");
    // CParallaxDataMgr, ParallaxLayer and CAdvEffMgr are registered here, in that order, ahead of
    // the skeletons.
    lua_register_effect_skeleton(effect);
    registerSimpleEffect(effect);
    registerSimpleEffMgr(effect);
}
