#pragma once
// Moves along a line or in jump arcs. Moves add up: several running on one node, or the node
// moved by other code meanwhile, all count, because each applies only its own change.

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, Vec2 delta);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    Vec2 getDelta() const { return _delta; }

protected:
    MoveBy() = default;
    void initWithDelta(float duration, Vec2 delta);
    void setDelta(Vec2 delta) { _delta = delta; }
    // Places the target at this action's offset from where it started, keeping what others moved.
    void moveTargetTo(Vec2 offsetFromStart);

private:
    Vec2 _delta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

// Moves to a position: the distance is measured when the action starts.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, Vec2 position);

    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    // Has no reverse (the start is not known before it runs).
    MoveTo* reverse() const override;

private:
    MoveTo() = default;

    Vec2 _endPosition;
};

// Hops `jumps` times over the distance, each arc `height` high above the straight line.
class JumpBy : public MoveBy {
public:
    static JumpBy* create(float duration, Vec2 delta, float height, int jumps);

    void update(float progress) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    float getHeight() const { return _height; }
    int getJumps() const { return _jumps; }

protected:
    JumpBy() = default;
    void initWithJump(float duration, Vec2 delta, float height, int jumps);

private:
    float _height = 0;
    int _jumps = 1;
};

// Jumps to a position: the distance is measured when the action starts.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, Vec2 position, float height, int jumps);

    void startWithTarget(Node* target) override;
    JumpTo* clone() const override;
    // Has no reverse (the start is not known before it runs).
    JumpTo* reverse() const override;

private:
    JumpTo() = default;

    Vec2 _endPosition;
};

} // namespace engine
