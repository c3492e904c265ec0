/*
 * Combines actions into one that drives its children. The three timed groups turn their own
 * progress into seconds, work out each child's share and pass it on as progress from 0 to 1, while
 * the endless one steps its child with real time. A child gets a start, updates up to 1 and then a
 * stop, with flags recording whether it is between the two. Children may run game code that stops
 * the group, so the target is checked again after such calls and the flags change before a child
 * is stopped.
 */
#include "engine/actions/ActionGroups.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool allPresent(const std::vector<FiniteTimeAction*>& actions, const char* who)
{
    if (actions.empty() || std::find(actions.begin(), actions.end(), nullptr) != actions.end()) {
        log("<%s> create: needs at least one action and no null ones", who);
        return false;
    }
    return true;
}

// Reversed copies of the actions, or an empty list when one has no reverse.
std::vector<FiniteTimeAction*> reversedEach(const std::vector<RefPtr<FiniteTimeAction>>& actions)
{
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& action : actions) {
        FiniteTimeAction* r = action->reverse();
        // An empty list can stand for failure because create refuses empty groups, so a real group
        // never yields one.
        if (!r)
            return {};
        reversed.push_back(r);
    }
    return reversed;
}

std::vector<FiniteTimeAction*> clonedEach(const std::vector<RefPtr<FiniteTimeAction>>& actions)
{
    std::vector<FiniteTimeAction*> cloned;
    for (const auto& action : actions) {
        FiniteTimeAction* c = action->clone();
        if (!c)
            return {};
        cloned.push_back(c);
    }
    return cloned;
}

float clampedProgress(float value) { return std::clamp(value, 0.0f, 1.0f); }

} // namespace

// ---- Sequence ----

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions)
{
    if (!allPresent(actions, "Sequence"))
        return nullptr;
    auto* sequence = new Sequence();
    float end = 0;
    for (FiniteTimeAction* action : actions) {
        sequence->_actions.emplace_back(action);
        // Negative durations count as zero, so the end times never decrease: durations 1, 0 and 2
        // give ends 1, 1 and 3.
        end += std::max(0.0f, action->getDuration());
        sequence->_ends.push_back(end);
    }
    sequence->initWithDuration(end);
    sequence->autorelease();
    return sequence;
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _current = 0;
    // Set before the child starts, so that a stop of the sequence from inside that start also
    // stops the child.
    _currentRunning = true;
    _actions[0]->startWithTarget(target);
}

void Sequence::update(float progress)
{
    const float now = progress * getDuration();
    // Every call below may run game code that stops this sequence; it then has no target.
    while (_current < _actions.size() && getTarget()) {
        FiniteTimeAction* action = _actions[_current].get();
        if (!_currentRunning) {
            _currentRunning = true;
            action->startWithTarget(getTarget());
            // Back to the loop condition, because the start may have stopped the sequence and left
            // it without a target.
            continue;
        }
        const float begin = _current == 0 ? 0 : _ends[_current - 1];
        const float end = _ends[_current];
        // With ends 1, 1 and 3 and a first update at 0.5, now is 1.5: the first two actions are
        // finished in turn and the third gets (1.5 - 1) / 2 = 0.25. At progress 1 the times are
        // not compared, so rounding cannot leave an action unfinished. While progress does not go
        // backwards, begin <= now + tolerance < end holds here, so the divisor is positive; the
        // clamp covers a now slightly before begin.
        if (progress < 1 && now + ACTION_TIME_TOLERANCE < end) {
            action->update(clampedProgress((now - begin) / (end - begin)));
            return;
        }
        action->update(1);
        if (!getTarget())
            return;
        // Moved on before the stop, so a stop of the sequence from inside it does not repeat it.
        _currentRunning = false;
        ++_current;
        action->stop();
    }
}

void Sequence::stop()
{
    // After the last action _current equals the list's size and the flag is clear, so a finished
    // sequence stops no child twice.
    if (_currentRunning && _current < _actions.size()) {
        _currentRunning = false;
        _actions[_current]->stop();
    }
    ActionInterval::stop();
}

Sequence* Sequence::clone() const
{
    const auto cloned = clonedEach(_actions);
    return cloned.empty() ? nullptr : create(cloned);
}

Sequence* Sequence::reverse() const
{
    auto reversed = reversedEach(_actions);
    // Both the actions and their order are reversed: A, B becomes reversed B, then reversed A.
    std::reverse(reversed.begin(), reversed.end());
    return reversed.empty() ? nullptr : create(reversed);
}

// ---- Spawn ----

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions)
{
    if (!allPresent(actions, "Spawn"))
        return nullptr;
    auto* spawn = new Spawn();
    float longest = 0;
    for (FiniteTimeAction* action : actions) {
        spawn->_actions.emplace_back(action);
        longest = std::max(longest, action->getDuration());
    }
    spawn->_running.assign(actions.size(), false);
    spawn->initWithDuration(longest);
    spawn->autorelease();
    return spawn;
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    std::fill(_running.begin(), _running.end(), false);
    for (size_t i = 0; i < _actions.size() && getTarget(); ++i) {
        // Marked before the start, so that a stop of the spawn from inside it reaches this child
        // too. The loop then ends, leaving the later children unstarted.
        _running[i] = true;
        _actions[i]->startWithTarget(target);
    }
}

void Spawn::update(float progress)
{
    const float now = progress * getDuration();
    for (size_t i = 0; i < _actions.size() && getTarget(); ++i) {
        if (!_running[i])
            continue;
        FiniteTimeAction* action = _actions[i].get();
        const float duration = action->getDuration();
        // An action without a positive duration ends on its first update, which also keeps the
        // division below from dividing by zero. With durations 1 and 4 at progress 0.5, now is 2:
        // the first ends and the second gets 0.5.
        const bool ends = progress >= 1 || duration <= 0 || now + ACTION_TIME_TOLERANCE >= duration;
        action->update(ends ? 1 : clampedProgress(now / duration));
        // The flag is read again because the update may have stopped the spawn, which already
        // stopped this child.
        if (ends && getTarget() && _running[i]) {
            _running[i] = false;
            action->stop();
        }
    }
}

void Spawn::stop()
{
    for (size_t i = 0; i < _actions.size(); ++i)
        if (_running[i]) {
            _running[i] = false;
            _actions[i]->stop();
        }
    ActionInterval::stop();
}

Spawn* Spawn::clone() const
{
    const auto cloned = clonedEach(_actions);
    return cloned.empty() ? nullptr : create(cloned);
}

Spawn* Spawn::reverse() const
{
    auto reversed = reversedEach(_actions);
    if (reversed.empty())
        return nullptr;
    for (FiniteTimeAction*& action : reversed) {
        // With durations 1 and 3, the shorter reversed action waits 2 seconds and both end at 3.
        const float lead = getDuration() - action->getDuration();
        if (lead > 0)
            action = Sequence::create({DelayTime::create(lead), action});
    }
    return create(reversed);
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times)
{
    if (!action) {
        log("<Repeat> create: no action");
        return nullptr;
    }
    auto* repeat = new Repeat();
    repeat->_inner = action;
    repeat->_times = times;
    repeat->initWithDuration(std::max(0.0f, action->getDuration()) * float(times));
    repeat->autorelease();
    return repeat;
}

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _completed = 0;
    // With zero times the inner action is never started, and update and stop then leave it alone.
    _innerRunning = _times > 0;
    if (_innerRunning)
        _inner->startWithTarget(target);
}

void Repeat::update(float progress)
{
    const float each = std::max(0.0f, _inner->getDuration());
    const float now = progress * getDuration();
    while (_completed < _times && getTarget()) {
        if (!_innerRunning) {
            _innerRunning = true;
            _inner->startWithTarget(getTarget());
            continue;
        }
        const float passStart = float(_completed) * each;
        // For three passes of 2 seconds at progress 0.75, now is 4.5: two passes are completed and
        // the third gets (4.5 - 4) / 2 = 0.25. Progress 1 finishes all remaining passes whatever
        // the rounding.
        if (progress < 1 && now + ACTION_TIME_TOLERANCE < passStart + each) {
            _inner->update(clampedProgress((now - passStart) / each));
            return;
        }
        _inner->update(1);
        if (!getTarget())
            return;
        // Cleared and counted before the stop, so a stop of the repeat from inside it does not
        // stop the inner action again.
        _innerRunning = false;
        ++_completed;
        _inner->stop();
    }
}

void Repeat::stop()
{
    if (_innerRunning) {
        _innerRunning = false;
        _inner->stop();
    }
    ActionInterval::stop();
}

Repeat* Repeat::clone() const
{
    FiniteTimeAction* inner = _inner->clone();
    return inner ? create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const
{
    FiniteTimeAction* inner = _inner->reverse();
    return inner ? create(inner, _times) : nullptr;
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    // Written as a negated comparison so that NaN is refused too. The catch-up in step needs a
    // positive duration to divide by and to make headway.
    if (!action || !(action->getDuration() > 0)) {
        log("<RepeatForever> create: needs an action with a positive duration");
        return nullptr;
    }
    auto* repeat = new RepeatForever();
    repeat->_inner = action;
    repeat->autorelease();
    return repeat;
}

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    _inner->step(dt);
    while (getTarget() && _inner->isDone()) {
        const float duration = _inner->getDuration();
        // Time past the end carries into the next pass to keep the rhythm: with a duration of 1
        // and 3.25 elapsed, the leftover 2.25 becomes 0.25, and the new pass starts there.
        float leftover = _inner->getElapsed() - duration;
        // Whole passes inside one step would not be seen; the phase is what counts.
        if (leftover > duration)
            leftover = std::fmod(leftover, duration);
        _inner->stop();
        if (!getTarget())
            return;
        _inner->startWithTarget(getTarget());
        if (!getTarget())
            return;
        _inner->step(std::max(0.0f, leftover));
        if (leftover <= 0)
            return;
    }
}

void RepeatForever::stop()
{
    // Between passes the inner action has already been stopped and has no target, so a stop
    // arriving then skips it.
    if (_inner->getTarget())
        _inner->stop();
    Action::stop();
}

RepeatForever* RepeatForever::clone() const
{
    // The copy wraps a copied inner action, so the two loops do not share running state.
    ActionInterval* inner = _inner->clone();
    return inner ? create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const
{
    ActionInterval* inner = _inner->reverse();
    return inner ? create(inner) : nullptr;
}

} // namespace engine
