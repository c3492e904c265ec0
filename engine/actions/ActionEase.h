#pragma once
// Eased timing: plays another interval action with its progress bent by an easing curve.

#include "engine/actions/ActionInterval.h"

namespace engine {

class ActionEase : public ActionInterval {
public:
    ActionInterval* getInnerAction() const { return _inner.get(); }

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;

protected:
    ActionEase() = default;
    // False, with a log line, for a null action.
    bool initWithAction(ActionInterval* action);
    // The eased progress; 0 and 1 map to themselves.
    virtual float ease(float progress) const = 0;
    // An autoreleased ease of type E around the action, or null.
    template <typename E>
    static E* createAround(ActionInterval* action)
    {
        auto* ease = new E();
        if (!ease->initWithAction(action)) {
            delete ease;
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }

private:
    RefPtr<ActionInterval> _inner;
};

// Starts slowly and speeds up: 2^(10 (t - 1)).
class EaseExponentialIn : public ActionEase {
public:
    static EaseExponentialIn* create(ActionInterval* action);
    EaseExponentialIn* clone() const override;
    // The reversed action eased out, so the motion mirrors in time.
    ActionEase* reverse() const override;

protected:
    float ease(float progress) const override;
};

// Starts fast and slows down: 1 - 2^(-10 t).
class EaseExponentialOut : public ActionEase {
public:
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;

protected:
    float ease(float progress) const override;
};

// Slow at both ends: the in curve over the first half, the out curve over the second.
class EaseExponentialInOut : public ActionEase {
public:
    static EaseExponentialInOut* create(ActionInterval* action);
    EaseExponentialInOut* clone() const override;
    ActionEase* reverse() const override;

protected:
    float ease(float progress) const override;
};

} // namespace engine
