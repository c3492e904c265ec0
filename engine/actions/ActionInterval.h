#pragma once
// Actions that run over a duration, the base of custom timed actions: derived classes override
// startWithTarget, update(progress) and, when they have something to undo, stop.

#include "engine/actions/Action.h"

namespace engine {

// Frame times are sums of float steps; an end or a frame boundary this close counts as reached,
// so that, for example, three steps of 1/30 s end a 0.1 s action.
inline constexpr float ACTION_TIME_TOLERANCE = 1e-5f;

class ActionInterval : public FiniteTimeAction {
public:
    // A duration of 0 or less ends on the first step.
    bool initWithDuration(float duration);

    // Seconds stepped since the action started.
    float getElapsed() const { return float(_elapsed); }
    // Progress at the elapsed time, 0 to 1.
    float getProgress() const;

    // Resets the elapsed time; derived actions call it first from their own startWithTarget.
    void startWithTarget(Node* target) override;
    // Adds dt (negative counts as 0) and shows the new progress.
    void step(float dt) override;
    bool isDone() const override;

    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;

protected:
    ActionInterval() = default;

private:
    double _elapsed = 0;
};

// Waits: does nothing for its duration (a pause inside a sequence).
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

private:
    DelayTime() = default;
};

} // namespace engine
