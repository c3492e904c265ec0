/*
 * Moves a node by adding an offset to a start position that follows outside changes. MoveBy and
 * JumpBy turn progress into an offset and hand it to moveTargetTo, which places the node. MoveTo
 * and JumpTo work out their delta when they start, from the end position and where the node stands
 * then; until that it is zero.
 */
#include "engine/actions/ActionMove.h"

#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

// ---- MoveBy ----

MoveBy* MoveBy::create(float duration, Vec2 delta)
{
    auto* action = new MoveBy();
    action->initWithDelta(duration, delta);
    action->autorelease();
    return action;
}

void MoveBy::initWithDelta(float duration, Vec2 delta)
{
    initWithDuration(duration);
    _delta = delta;
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startPosition = _previousPosition = target->getPosition();
}

void MoveBy::moveTargetTo(Vec2 offsetFromStart)
{
    Node* target = getTarget();
    // Whatever moved the node since the last placement is added to the start, so it survives the
    // next one. With start x 0, last placement x 10 and the node now at x 13, the start becomes 3
    // and an offset of 20 gives 23.
    _startPosition += target->getPosition() - _previousPosition;
    _previousPosition = _startPosition + offsetFromStart;
    target->setPosition(_previousPosition);
}

void MoveBy::update(float progress) { moveTargetTo(_delta * progress); }

MoveBy* MoveBy::clone() const { return create(getDuration(), _delta); }

MoveBy* MoveBy::reverse() const { return create(getDuration(), -_delta); }

// ---- MoveTo ----

MoveTo* MoveTo::create(float duration, Vec2 position)
{
    auto* action = new MoveTo();
    action->initWithDelta(duration, Vec2::ZERO);
    action->_endPosition = position;
    action->autorelease();
    return action;
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    setDelta(_endPosition - target->getPosition());
}

// The copy takes the end position, not the delta, so it measures its own distance from wherever
// its target stands.
MoveTo* MoveTo::clone() const { return create(getDuration(), _endPosition); }

MoveTo* MoveTo::reverse() const
{
    logUnsupported("reverse");
    return nullptr;
}

// ---- JumpBy ----

JumpBy* JumpBy::create(float duration, Vec2 delta, float height, int jumps)
{
    auto* action = new JumpBy();
    action->initWithJump(duration, delta, height, jumps);
    action->autorelease();
    return action;
}

void JumpBy::initWithJump(float duration, Vec2 delta, float height, int jumps)
{
    initWithDelta(duration, delta);
    _height = height;
    _jumps = jumps;
}

void JumpBy::update(float progress)
{
    // Each hop is a parabola over its share of the time, 0 at both ends and `height` in the middle.
    const float hop = _jumps > 0 ? std::fmod(progress * float(_jumps), 1.0f) : 0.0f;
    // hop * (1 - hop) peaks at 0.25, so the factor 4 brings the top to the full height. With 2
    // jumps, progress 0.25 gives hop 0.5, the top; progress 1 gives hop 0, back on the line.
    const float arc = _height * 4 * hop * (1 - hop);
    moveTargetTo(Vec2(getDelta().x * progress, getDelta().y * progress + arc));
}

JumpBy* JumpBy::clone() const { return create(getDuration(), getDelta(), _height, _jumps); }

JumpBy* JumpBy::reverse() const { return create(getDuration(), -getDelta(), _height, _jumps); }

// ---- JumpTo ----

JumpTo* JumpTo::create(float duration, Vec2 position, float height, int jumps)
{
    auto* action = new JumpTo();
    action->initWithJump(duration, Vec2::ZERO, height, jumps);
    action->_endPosition = position;
    action->autorelease();
    return action;
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    setDelta(_endPosition - target->getPosition());
}

JumpTo* JumpTo::clone() const { return create(getDuration(), _endPosition, getHeight(), getJumps()); }

JumpTo* JumpTo::reverse() const
{
    logUnsupported("reverse");
    return nullptr;
}

} // namespace engine
