/*
 * Wraps one inner action and passes start, step and stop on to it, changing only the time it
 * receives.
 */
#include "engine/actions/Speed.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

Speed* Speed::create(Action* action, float speed)
{
    if (!action) {
        log("<Speed> create: no action");
        return nullptr;
    }
    auto* wrapper = new Speed();
    wrapper->_inner = action;
    wrapper->_speed = speed;
    wrapper->autorelease();
    return wrapper;
}

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

// With a factor of 2, a dt of 0.016 advances the inner action by 0.032.
void Speed::step(float dt) { _inner->step(dt * std::max(0.0f, _speed)); }

void Speed::stop()
{
    if (_inner->getTarget())
        _inner->stop();
    Action::stop();
}

Speed* Speed::clone() const
{
    Action* inner = _inner->clone();
    // A null inner clone returns null here, skipping the log line in create.
    return inner ? create(inner, _speed) : nullptr;
}

Speed* Speed::reverse() const
{
    Action* inner = _inner->reverse();
    return inner ? create(inner, _speed) : nullptr;
}

} // namespace engine
