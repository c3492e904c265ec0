/*
 * Wraps an interval action and passes its progress through a curve before handing it on. The
 * wrapper takes the inner action's duration and forwards start, update and stop, so the inner
 * action is driven by the wrapper's progress and is not stepped here. Copies and reverses are
 * built by copying or reversing the inner action and wrapping the result again.
 */
#include "engine/actions/ActionEase.h"

#include "engine/base/Log.h"

#include <cmath>

namespace engine {

namespace {

// The ends are pinned because the formula does not reach them: at t = 0 it would give 2^-10, about
// 0.001, and the motion would begin with a jump.
float exponentialIn(float t) { return t <= 0 ? 0 : (t >= 1 ? 1 : std::exp2(10 * (t - 1))); }
float exponentialOut(float t) { return t >= 1 ? 1 : (t <= 0 ? 0 : 1 - std::exp2(-10 * t)); }

// The inner action's copy or reverse, eased by E; null when the inner action has none.
template <typename E>
E* easeOf(ActionInterval* inner)
{
    // Checked before create, which would log a second line for the null.
    return inner ? E::create(inner) : nullptr;
}

} // namespace

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action) {
        log("<ActionEase> no action to ease");
        return false;
    }
    _inner = action;
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::update(float progress) { _inner->update(ease(progress)); }

void ActionEase::stop()
{
    // An inner action without a target has not started or has already stopped, and is not stopped
    // again.
    if (_inner->getTarget())
        _inner->stop();
    ActionInterval::stop();
}

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) { return createAround<EaseExponentialIn>(action); }
EaseExponentialIn* EaseExponentialIn::clone() const { return easeOf<EaseExponentialIn>(getInnerAction()->clone()); }
// Mirroring in time turns the curve into 1 - in(1 - t) = 1 - 2^(-10 t), which is the out curve.
ActionEase* EaseExponentialIn::reverse() const { return easeOf<EaseExponentialOut>(getInnerAction()->reverse()); }
float EaseExponentialIn::ease(float progress) const { return exponentialIn(progress); }

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action)
{
    return createAround<EaseExponentialOut>(action);
}
EaseExponentialOut* EaseExponentialOut::clone() const { return easeOf<EaseExponentialOut>(getInnerAction()->clone()); }
ActionEase* EaseExponentialOut::reverse() const { return easeOf<EaseExponentialIn>(getInnerAction()->reverse()); }
float EaseExponentialOut::ease(float progress) const { return exponentialOut(progress); }

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action)
{
    return createAround<EaseExponentialInOut>(action);
}
EaseExponentialInOut* EaseExponentialInOut::clone() const
{
    return easeOf<EaseExponentialInOut>(getInnerAction()->clone());
}
// The curve is symmetric in time.
ActionEase* EaseExponentialInOut::reverse() const { return easeOf<EaseExponentialInOut>(getInnerAction()->reverse()); }
float EaseExponentialInOut::ease(float progress) const
{
    // Each half runs its curve at double speed and half height: 0.25 gives 2^-5 / 2 = 0.0156, and
    // 0.75 gives 0.5 + (1 - 2^-5) / 2 = 0.984.
    return progress < 0.5f ? exponentialIn(progress * 2) / 2 : 0.5f + exponentialOut(progress * 2 - 1) / 2;
}

} // namespace engine
