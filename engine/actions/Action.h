#pragma once
// The base of everything a node runs over time: its target, a tag to find it by, and one step per
// frame from the action manager.

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A fresh copy that has not run (autoreleased); null, with a log line, when it cannot be copied.
    virtual Action* clone() const;
    // The action played backwards (autoreleased); null, with a log line, when it has none.
    virtual Action* reverse() const;

    // The action starts on the node. Derived actions capture their start state here and call this.
    virtual void startWithTarget(Node* target);
    // The action leaves its target, finished or removed; afterwards getTarget() is null. Derived
    // actions undo or settle what they must here and call this.
    virtual void stop();
    // Advances the action by dt seconds; the action manager calls it once per frame.
    virtual void step(float dt) = 0;
    // Shows the state at progress 0 (start) to 1 (end).
    virtual void update(float progress);
    virtual bool isDone() const { return true; }

    // The node the action runs on, null when it does not run.
    Node* getTarget() const { return _target; }
    // The node the action was last started on (kept after stop).
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;
    // A derived class that cannot be copied or reversed says so through this (and returns null).
    void logUnsupported(const char* operation) const;

private:
    friend class ActionManager;

    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
    // Held by the action manager (also while it waits to be collected after removal).
    bool _managed = false;
};

// An action that ends after a known time.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float seconds) { _duration = seconds; }

    FiniteTimeAction* clone() const override;
    FiniteTimeAction* reverse() const override;

protected:
    FiniteTimeAction() = default;

private:
    float _duration = 0;
};

} // namespace engine
