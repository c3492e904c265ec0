/*
 * Implements actions that finish in a single step: the step marks the action done and then runs
 * update(1), which for CallFunc calls the stored function with the current target.
 */
#include "engine/actions/ActionInstant.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float)
{
    // Done before the update: the update may look at the action (or stop it).
    _done = true;
    update(1);
}

CallFunc* CallFunc::create(std::function<void()> function)
{
    // An empty function has to stay empty: wrapped in the lambda it would pass the check in update
    // and throw when called.
    if (!function)
        return create(std::function<void(Node*)>());
    return create(std::function<void(Node*)>([f = std::move(function)](Node*) { f(); }));
}

CallFunc* CallFunc::create(std::function<void(Node*)> function)
{
    auto* action = new CallFunc();
    action->_function = std::move(function);
    action->autorelease();
    return action;
}

void CallFunc::update(float)
{
    if (_function)
        _function(getTarget());
}

CallFunc* CallFunc::clone() const { return create(_function); }

} // namespace engine
