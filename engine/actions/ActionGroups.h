#pragma once
// Actions made of other actions: one after another, side by side, a number of times, or forever.
// Children are driven by their parent's progress; the first child starts with the parent.

#include "engine/actions/ActionInterval.h"

#include <vector>

namespace engine {

// Runs its actions one after another; time left over when one ends goes to the next in the same
// step, and instant actions run when the sequence reaches them.
class Sequence : public ActionInterval {
public:
    // Null, with a log line, when the list is empty or holds a null action.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;
    Sequence* clone() const override;
    // The reversed actions in reverse order; null when one of them has no reverse.
    Sequence* reverse() const override;

private:
    Sequence() = default;

    std::vector<RefPtr<FiniteTimeAction>> _actions;
    // When each action ends, in seconds from the start of the sequence.
    std::vector<float> _ends;
    size_t _current = 0;
    bool _currentRunning = false;
};

// Runs its actions at the same time; it lasts as long as the longest, and each of the others
// stops when its own time is up.
class Spawn : public ActionInterval {
public:
    // Null, with a log line, when the list is empty or holds a null action.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;
    Spawn* clone() const override;
    // Shorter actions are delayed so that all of them end together, as they began together.
    Spawn* reverse() const override;

private:
    Spawn() = default;

    std::vector<RefPtr<FiniteTimeAction>> _actions;
    std::vector<bool> _running;
};

// Runs an action a number of times (0: not at all), restarting it each time.
class Repeat : public ActionInterval {
public:
    // Null, with a log line, for a null action.
    static Repeat* create(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    FiniteTimeAction* getInnerAction() const { return _inner.get(); }

private:
    Repeat() = default;

    RefPtr<FiniteTimeAction> _inner;
    unsigned _times = 0;
    unsigned _completed = 0;
    bool _innerRunning = false;
};

// Restarts its action whenever it ends, until removed; never done.
class RepeatForever : public Action {
public:
    // Null, with a log line, for a null action or one without a positive duration.
    static RepeatForever* create(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return _inner.get(); }

private:
    RepeatForever() = default;

    RefPtr<ActionInterval> _inner;
};

} // namespace engine
