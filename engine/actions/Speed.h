#pragma once
// Plays another action faster or slower; the factor can change while it runs. Found by its tag
// (the game tags the speed wrapper of a character's animation 255).

#include "engine/actions/Action.h"

namespace engine {

class Speed : public Action {
public:
    // Null, with a log line, for a null action. A factor of 0 holds the action; below 0 counts as 0.
    static Speed* create(Action* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    Action* getInnerAction() const { return _inner.get(); }

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return _inner->isDone(); }
    Speed* clone() const override;
    Speed* reverse() const override;

private:
    Speed() = default;

    RefPtr<Action> _inner;
    float _speed = 1;
};

} // namespace engine
