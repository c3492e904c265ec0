#pragma once
// Actions that happen at one moment: on the first step after they start (or when a sequence
// reaches them).

#include "engine/actions/Action.h"

#include <functional>

namespace engine {

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    // Runs update(1) once.
    void step(float dt) override;
    bool isDone() const override { return _done; }

protected:
    ActionInstant() = default;

private:
    bool _done = false;
};

// Calls a function (optionally with the target node).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    static CallFunc* create(std::function<void(Node*)> function);

    void update(float progress) override;
    CallFunc* clone() const override;
    // The call happens at the same moment either way.
    CallFunc* reverse() const override { return clone(); }

private:
    CallFunc() = default;

    std::function<void(Node*)> _function;
};

} // namespace engine
