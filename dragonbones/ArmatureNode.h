#pragma once
// The engine node that shows an armature: it advances the animation every frame while on stage,
// draws the slots through the renderer and passes the animation's events to its listeners.

#include "dragonbones/Armature.h"
#include "dragonbones/DrawList.h"
#include "engine/scene/Node.h"

#include <functional>
#include <memory>

namespace dragonbones {

class ArmatureNode : public engine::Node {
public:
    using EventListener = std::function<void(ArmatureNode& node, const AnimationEvent& event)>;

    // Autoreleased; takes the armature. Null for a null armature.
    static ArmatureNode* create(std::unique_ptr<Armature> armature);
    ~ArmatureNode() override;

    Armature& getArmature() { return *_armature; }
    const Armature& getArmature() const { return *_armature; }
    Animation& getAnimation() { return _armature->getAnimation(); }

    // One listener of each kind: frame and sound events, and the state events (start, loop
    // complete, complete, fades). Setting one replaces the previous; an empty function removes it.
    void setFrameEventListener(EventListener listener) { _frameListener = std::move(listener); }
    void setAnimationEventListener(EventListener listener) { _animationListener = std::move(listener); }
    bool hasFrameEventListener() const { return bool(_frameListener); }
    bool hasAnimationEventListener() const { return bool(_animationListener); }

    // Advances by dt seconds and hands out the events (scheduled every frame while on stage).
    void update(float dt) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    // What the node shows, in its own space (y up) and in its parent's space.
    engine::Rect getInnerBounds() const;
    engine::Rect getBoundsInParent() const;
    // The slot whose bounding box holds the point of the node's space, or null.
    const std::string* containsPoint(engine::Vec2 nodePoint) const;

    // The triangles drawn last frame (tests and tools).
    const DrawList& drawList() const { return _drawList; }
    void rebuildDrawList();

private:
    explicit ArmatureNode(std::unique_ptr<Armature> armature);
    void dispatchEvents();

    std::unique_ptr<Armature> _armature;
    DrawList _drawList;
    EventListener _frameListener;
    EventListener _animationListener;
};

// The node's space has y upwards, skeleton space y downwards.
Matrix skeletonToNode();

} // namespace dragonbones
