/*
 * Keeps the elapsed time of timed actions and turns it into a progress from 0 to 1. Each step adds
 * its time and passes the result to update, and the same progress decides whether the action is
 * done.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>

namespace engine {

bool ActionInterval::initWithDuration(float duration)
{
    setDuration(duration);
    _elapsed = 0;
    return true;
}

float ActionInterval::getProgress() const
{
    const float duration = getDuration();
    // Testing the duration first keeps zero out of the division. With 0.1 s, an elapsed 0.099995 s
    // already gives 1.
    if (duration <= 0 || _elapsed + ACTION_TIME_TOLERANCE >= duration)
        return 1;
    return std::clamp(float(_elapsed / duration), 0.0f, 1.0f);
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
}

void ActionInterval::step(float dt)
{
    _elapsed += std::max(0.0f, dt);
    update(getProgress());
}

bool ActionInterval::isDone() const { return getProgress() >= 1; }

ActionInterval* ActionInterval::clone() const
{
    logUnsupported("clone");
    return nullptr;
}

ActionInterval* ActionInterval::reverse() const
{
    logUnsupported("reverse");
    return nullptr;
}

DelayTime* DelayTime::create(float duration)
{
    auto* action = new DelayTime();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const { return create(getDuration()); }

// Waiting backwards is waiting.
DelayTime* DelayTime::reverse() const { return clone(); }

} // namespace engine
