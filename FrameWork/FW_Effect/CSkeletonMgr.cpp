/*
 * Passes script requests on to the DragonBones factory, which is looked up again on each use, and
 * to the armature node handed in. Calls that take a node accept null and then do nothing or return
 * an empty result, so scripts need not check first. Events travel the other way: a listener set on
 * the node packs each event into a Lua table and calls the script handler by its number.
 */
#include "FrameWork/FW_Effect/CSkeletonMgr.h"

#include "dragonbones/Factory.h"
#include "engine/script/ScriptCall.h"

#include <lua.hpp>

using dragonbones::AnimationEvent;
using dragonbones::ArmatureNode;
using dragonbones::Factory;

namespace {

// Created on the first getInstance call and null again after destroyInstance.
CSkeletonMgr* gSkeletonMgr = nullptr;

// Expects the table on top of the stack. Pushing the value moves the table to index -2, and
// lua_setfield pops the value again, so the stack ends as it began.
void setField(lua_State* L, const char* key, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

// The one table a script handler gets per event.
void pushEventTable(lua_State* L, const ArmatureNode& node, const AnimationEvent& event)
{
    // Room for six fields is reserved up front, counting boneName, which is left out when the
    // event has no bone; scripts then read nil. The finished table stays on the stack as the
    // handler's single argument.
    lua_createtable(L, 0, 6);
    setField(L, "armatureName", node.getArmature().getName());
    setField(L, "frameLabel", event.name);
    lua_pushinteger(L, static_cast<lua_Integer>(event.type));
    lua_setfield(L, -2, "type");
    setField(L, "animationName", event.animationName);
    lua_pushboolean(L, event.isLastAnimation);
    lua_setfield(L, -2, "isLastAnimation");
    if (!event.bone.empty())
        setField(L, "boneName", event.bone);
}

ArmatureNode::EventListener scriptListener(int handler)
{
    // The handler number is copied into the listener, which outlives this function. The inner
    // lambda only borrows node and event, so it is valid just for the duration of the event call.
    return [handler](ArmatureNode& node, const AnimationEvent& event) {
        engine::callScriptWith(handler, 1, [&](engine::LuaStack& stack) { pushEventTable(stack.getLuaState(), node, event); });
    };
}

bool isStateEvent(dragonbones::EventType type)
{
    return type == dragonbones::EventType::Complete || type == dragonbones::EventType::LoopComplete;
}

} // namespace

CSkeletonMgr* CSkeletonMgr::getInstance()
{
    if (!gSkeletonMgr)
        gSkeletonMgr = new CSkeletonMgr();
    return gSkeletonMgr;
}

void CSkeletonMgr::destroyInstance()
{
    Factory::destroyInstance();
    // Clearing the pointer after the delete lets a later getInstance build a new object instead of
    // returning a dangling one.
    delete gSkeletonMgr;
    gSkeletonMgr = nullptr;
}

bool CSkeletonMgr::loadDragonBonesData(const std::string& file, const std::string& name)
{
    return Factory::getInstance().loadSkeletonFile(file, name);
}

bool CSkeletonMgr::loadTextureAtlas(const std::string& file, const std::string& name)
{
    return Factory::getInstance().loadTextureAtlasFile(file, name);
}

void CSkeletonMgr::removeDragonBonesData(const std::string& name) { Factory::getInstance().removeSkeleton(name); }

void CSkeletonMgr::removeTextureAtlas(const std::string& name) { Factory::getInstance().removeTextureAtlas(name); }

// Each empty name ends the search early with success: with no armatureName only the skeleton is
// checked and partName is ignored. A partName matches a bone, a slot or an animation of that
// armature.
bool CSkeletonMgr::hasDragonBones(const std::string& skeletonName, const std::string& armatureName,
                                  const std::string& partName)
{
    const auto skeleton = Factory::getInstance().getSkeleton(skeletonName);
    if (!skeleton)
        return false;
    if (armatureName.empty())
        return true;
    const int index = skeleton->findArmature(armatureName);
    // A negative index means not found, and must be ruled out before the cast to size_t below.
    if (index < 0)
        return false;
    if (partName.empty())
        return true;
    const dragonbones::ArmatureData& armature = skeleton->armatures[size_t(index)];
    return armature.findBone(partName) >= 0 || armature.findSlot(partName) >= 0 ||
           armature.findAnimation(partName) != nullptr;
}

ArmatureNode* CSkeletonMgr::buildArmatureNode(const std::string& armatureName, const std::string& skeletonName)
{
    return Factory::getInstance().buildArmatureNode(armatureName, skeletonName);
}

void CSkeletonMgr::removeArmatureNode(ArmatureNode* node)
{
    // Only detaches the node from its parent; the skeleton and atlas data stay in the factory for
    // further builds.
    if (node)
        node->removeFromParent();
}

void CSkeletonMgr::play(ArmatureNode* node)
{
    if (node)
        node->getAnimation().play();
}

void CSkeletonMgr::stop(ArmatureNode* node)
{
    if (node)
        node->getAnimation().stop();
}

// Every call uses the same layer and group, so the new animation fades out the one an earlier call
// started instead of blending with it. The header's -1 defaults go to the runtime unchanged.
void CSkeletonMgr::gotoPlay(ArmatureNode* node, const std::string& animationName, float fadeInTime, float duration,
                            int playTimes)
{
    if (node)
        node->getAnimation().fadeIn(animationName, fadeInTime, duration, playTimes, 0, "",
                                    dragonbones::FadeOutMode::SameLayerAndGroup, true);
}

void CSkeletonMgr::setTimeScale(ArmatureNode* node, float scale)
{
    if (node)
        node->getAnimation().setTimeScale(scale);
}

engine::Rect CSkeletonMgr::getBoundingBox(ArmatureNode* node) { return node ? node->getBoundsInParent() : engine::Rect(); }

engine::Rect CSkeletonMgr::getInnerBoundingBox(ArmatureNode* node) { return node ? node->getInnerBounds() : engine::Rect(); }

// The armature node is itself a scene node, so this is a plain upcast and null stays null.
engine::Node* CSkeletonMgr::getCCDisplay(ArmatureNode* node) { return node; }

void CSkeletonMgr::refreshTextureAtlasTexture(const std::string& name) { Factory::getInstance().refreshTexture(name); }

void CSkeletonMgr::refreshAllTextureAtlasTexture() { Factory::getInstance().refreshAllTextures(); }

void CSkeletonMgr::registerFrameEventHandler(ArmatureNode* node, int handler)
{
    if (node)
        node->setFrameEventListener(scriptListener(handler));
}

void CSkeletonMgr::unregisterFrameEventHandler(ArmatureNode* node)
{
    if (node)
        node->setFrameEventListener(nullptr);
}

void CSkeletonMgr::registerAnimationEventHandler(ArmatureNode* node, int handler)
{
    if (!node)
        return;
    auto forward = scriptListener(handler);
    // The script listener is captured by value and wrapped in a filter, so the handler hears only
    // Complete and LoopComplete; other animation events are dropped here.
    node->setAnimationEventListener([forward](ArmatureNode& armature, const AnimationEvent& event) {
        if (isStateEvent(event.type))
            forward(armature, event);
    });
}

void CSkeletonMgr::unregisterAnimationEventHandler(ArmatureNode* node)
{
    if (node)
        node->setAnimationEventListener(nullptr);
}
