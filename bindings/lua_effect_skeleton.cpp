/*
 * Makes the skeletal animation manager and its armature node available to Lua, adding both classes
 * to a module the caller has already opened. Methods with a single form hand the C++ member
 * straight to the binder. The small free functions above the registration supply the shorter
 * argument lists, because a pointer to a member carries no default arguments. binder::overloads
 * then groups those forms with the full member under one script name.
 */
#include "bindings/lua_effect_skeleton.h"

#include "FrameWork/FW_Effect/CSkeletonMgr.h"
#include "bindings/binder/Binder.h"

namespace {

using dragonbones::ArmatureNode;

// The shorter forms of the calls whose last arguments scripts may leave out.
bool loadData(CSkeletonMgr* m, const std::string& file) { return m->loadDragonBonesData(file); }
bool loadAtlas(CSkeletonMgr* m, const std::string& file) { return m->loadTextureAtlas(file); }
bool hasSkeleton(CSkeletonMgr* m, const std::string& skeleton) { return m->hasDragonBones(skeleton); }
// Gives hasDragonBones its two-string form, between the one-string form above and the member's
// full argument list.
bool hasArmature(CSkeletonMgr* m, const std::string& skeleton, const std::string& armature)
{
    return m->hasDragonBones(skeleton, armature);
}
// The three gotoPlay helpers form a ladder: name, then name and fade, then name, fade and
// duration. Each leaves the remaining arguments to the defaults declared on
// CSkeletonMgr::gotoPlay, so scripts follow those defaults without copies of them here.
void gotoPlayName(CSkeletonMgr* m, ArmatureNode* node, const std::string& name) { m->gotoPlay(node, name); }
void gotoPlayFade(CSkeletonMgr* m, ArmatureNode* node, const std::string& name, float fade)
{
    m->gotoPlay(node, name, fade);
}
void gotoPlayDuration(CSkeletonMgr* m, ArmatureNode* node, const std::string& name, float fade, float duration)
{
    m->gotoPlay(node, name, fade, duration);
}

} // namespace

void lua_register_effect_skeleton(binder::Module& effect)
{
    // The armature node travels to scripts as an engine node of its own class, so that a node of
    // another kind is refused as an argument.
    effect.cls<ArmatureNode>("ArmatureNode", binder::base<engine::Node>);
    using M = CSkeletonMgr;
    // binder::instance marks a free function whose first parameter is the object the script calls
    // on, so it can stand beside real members in one overload set.
    effect.cls<CSkeletonMgr>("CSkeletonMgr")
        .method("getInstance", &M::getInstance)
        .method("loadDragonBonesData", binder::overloads(binder::instance(&loadData), &M::loadDragonBonesData))
        .method("loadTextureAtlas", binder::overloads(binder::instance(&loadAtlas), &M::loadTextureAtlas))
        .method("removeDragonBonesData", &M::removeDragonBonesData)
        .method("removeTextureAtlas", &M::removeTextureAtlas)
        .method("hasDragonBones",
                binder::overloads(binder::instance(&hasSkeleton), binder::instance(&hasArmature), &M::hasDragonBones))
        .method("buildArmatureNode", &M::buildArmatureNode)
        .method("removeArmatureNode", &M::removeArmatureNode)
        .method("play", &M::play)
        .method("stop", &M::stop)
        .method("gotoPlay", binder::overloads(binder::instance(&gotoPlayName), binder::instance(&gotoPlayFade),
                                              binder::instance(&gotoPlayDuration), &M::gotoPlay))
        .method("setTimeScale", &M::setTimeScale)
        .method("getBoundingBox", &M::getBoundingBox)
        .method("getInnerBoundingBox", &M::getInnerBoundingBox)
        .method("getCCDisplay", &M::getCCDisplay)
        .method("refreshTextureAtlasTexture", &M::refreshTextureAtlasTexture)
        .method("refreshAllTextureAtlasTexture", &M::refreshAllTextureAtlasTexture)
        .method("registerFrameEventHandler", &M::registerFrameEventHandler)
        .method("unregisterFrameEventHandler", &M::unregisterFrameEventHandler)
        .method("registerAnimationEventHandler", &M::registerAnimationEventHandler)
        .method("unregisterAnimationEventHandler", &M::unregisterAnimationEventHandler);
}
