#pragma once
// The scripts' door to skeletal animations: loads and removes skeleton data and texture atlases,
// builds armature nodes, drives their animations and forwards their events to script handlers.
// It keeps no state of its own: the data lives in the runtime's factory, the handlers on the nodes.

#include "dragonbones/ArmatureNode.h"
#include "engine/base/Geometry.h"

#include <string>

namespace engine {
class Node;
}

class CSkeletonMgr {
public:
    static CSkeletonMgr* getInstance();
    // The factory goes with it (application shut-down).
    static void destroyInstance();

    bool loadDragonBonesData(const std::string& file, const std::string& name = "");
    bool loadTextureAtlas(const std::string& file, const std::string& name = "");
    void removeDragonBonesData(const std::string& name);
    void removeTextureAtlas(const std::string& name);
    bool hasDragonBones(const std::string& skeletonName, const std::string& armatureName = "",
                        const std::string& partName = "");

    dragonbones::ArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skeletonName);
    void removeArmatureNode(dragonbones::ArmatureNode* node);

    void play(dragonbones::ArmatureNode* node);
    void stop(dragonbones::ArmatureNode* node);
    void gotoPlay(dragonbones::ArmatureNode* node, const std::string& animationName, float fadeInTime = -1,
                  float duration = -1, int playTimes = -1);
    void setTimeScale(dragonbones::ArmatureNode* node, float scale);

    engine::Rect getBoundingBox(dragonbones::ArmatureNode* node);
    engine::Rect getInnerBoundingBox(dragonbones::ArmatureNode* node);
    engine::Node* getCCDisplay(dragonbones::ArmatureNode* node);

    void refreshTextureAtlasTexture(const std::string& name);
    void refreshAllTextureAtlasTexture();

    void registerFrameEventHandler(dragonbones::ArmatureNode* node, int handler);
    void unregisterFrameEventHandler(dragonbones::ArmatureNode* node);
    void registerAnimationEventHandler(dragonbones::ArmatureNode* node, int handler);
    void unregisterAnimationEventHandler(dragonbones::ArmatureNode* node);

private:
    CSkeletonMgr() = default;
};
