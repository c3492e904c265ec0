/*
 * Supplies the defaults derived actions build on: copying and reversing log a line and return
 * null, and the target is set on start and cleared on stop.
 */
#include "engine/actions/Action.h"

#include "engine/base/Log.h"

namespace engine {

void Action::logUnsupported(const char* operation) const
{
    log("<Action> %s is not supported by this action (tag %d)", operation, _tag);
}

Action* Action::clone() const
{
    logUnsupported("clone");
    return nullptr;
}

Action* Action::reverse() const
{
    logUnsupported("reverse");
    return nullptr;
}

void Action::startWithTarget(Node* target)
{
    // Both are plain pointers, so nothing here keeps the node alive.
    _target = target;
    _originalTarget = target;
}

void Action::stop() { _target = nullptr; }

void Action::update(float) {}

FiniteTimeAction* FiniteTimeAction::clone() const
{
    logUnsupported("clone");
    return nullptr;
}

FiniteTimeAction* FiniteTimeAction::reverse() const
{
    logUnsupported("reverse");
    return nullptr;
}

} // namespace engine
