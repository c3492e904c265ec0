/*
 * Ties a skeleton to the engine's scene graph. Each scheduled update advances the armature and
 * then hands the events it queued to the listeners; each draw rebuilds the triangle list from the
 * current pose and submits it if anything is shown. Geometry, bounds and point queries all mirror
 * y on their way between skeleton and node space. The draw list is a member refilled in place, so
 * it holds the pose of the last rebuild, not of the last update.
 */
#include "dragonbones/ArmatureNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"

namespace dragonbones {

// Mirrors y only: (3, 5) becomes (3, -5). The matrix is its own inverse, so it serves both
// directions.
Matrix skeletonToNode() { return {1, 0, 0, -1, 0, 0}; }

ArmatureNode::ArmatureNode(std::unique_ptr<Armature> armature) : _armature(std::move(armature)) {}

ArmatureNode::~ArmatureNode() = default;

ArmatureNode* ArmatureNode::create(std::unique_ptr<Armature> armature)
{
    if (!armature)
        return nullptr;
    auto* node = new ArmatureNode(std::move(armature));
    node->setGLProgramState(
        engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV));
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    // Runs while the node is on stage; off stage the schedule waits, paused.
    node->scheduleUpdate();
    return engine::autoreleaseIfInitialized(node, true);
}

void ArmatureNode::update(float dt)
{
    _armature->advanceTime(dt);
    dispatchEvents();
}

void ArmatureNode::dispatchEvents()
{
    if (_armature->events().empty() || (!_frameListener && !_animationListener))
        return;
    // A listener may remove this node from the scene or replace itself: both stay alive until
    // the dispatch is over.
    retain();
    autorelease();
    for (const AnimationEvent& event : _armature->events()) {
        const bool isFrame = event.type == EventType::Frame || event.type == EventType::Sound;
        // Copied, because a listener that replaces itself would otherwise destroy the function
        // while it runs. The member is read again for each event, so a replacement takes effect
        // from the next one.
        const EventListener listener = isFrame ? _frameListener : _animationListener;
        if (listener)
            listener(*this, event);
    }
}

void ArmatureNode::rebuildDrawList()
{
    _drawList.clear();
    const engine::Color3B& color = getDisplayedColor();
    const ColorTransform tint{float(getDisplayedOpacity()) / 255, float(color.r) / 255, float(color.g) / 255,
                              float(color.b) / 255};
    _armature->appendGeometry(_drawList, skeletonToNode(), tint);
}

void ArmatureNode::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t)
{
    rebuildDrawList();
    if (!_drawList.empty())
        submitDrawList(*renderer, _drawList, transform, getGLProgramState());
}

engine::Rect ArmatureNode::getInnerBounds() const
{
    const engine::Rect b = _armature->getBounds();
    // Mirroring turns the largest y into the smallest: a box from y 10 to 30 becomes one from -30
    // to -10, still 20 high.
    return {b.getMinX(), -b.getMaxY(), b.size.width, b.size.height};
}

engine::Rect ArmatureNode::getBoundsInParent() const
{
    const engine::Rect inner = getInnerBounds();
    const engine::Mat4& toParent = getNodeToParentTransform();
    engine::Rect out;
    bool first = true;
    for (const engine::Vec2 corner : {inner.origin, engine::Vec2(inner.getMaxX(), inner.getMinY()),
                                      engine::Vec2(inner.getMinX(), inner.getMaxY()),
                                      engine::Vec2(inner.getMaxX(), inner.getMaxY())}) {
        const engine::Vec2 p = toParent.transformPoint(corner);
        const engine::Rect point(p, engine::Size());
        // The first corner starts the box; uniting with the default rectangle could pull in the
        // parent's origin.
        out = first ? point : out.unionWithRect(point);
        first = false;
    }
    return out;
}

const std::string* ArmatureNode::containsPoint(engine::Vec2 nodePoint) const
{
    return _armature->containsPoint(nodePoint.x, -nodePoint.y);
}

} // namespace dragonbones
