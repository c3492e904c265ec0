#include "engine/actions/ActionManager.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

// Entries and targets are only appended while a call is busy; removal marks them, and they are
// erased and released once no call is busy, so indexes stay valid across calls into action code.
// A target whose last action is gone leaves an empty slot (a null pointer) until slots are closed;
// its record waits among the spares for the next node that gets an action.
struct ActionManager::Entry {
    Action* action;
    // The pass it was added in (0 outside a pass); it gets no time in that pass.
    uint64_t addedInPass;
    bool removed = false;
};

struct ActionManager::TargetActions {
    Node* target;
    // Where it stands in _targets.
    size_t slot = 0;
    std::vector<Entry> entries;
    size_t live = 0;
    bool paused = false;
    bool hasRemovals = false;
};

class ActionManager::Busy {
public:
    explicit Busy(ActionManager& manager) : _manager(manager) { ++_manager._busy; }
    ~Busy()
    {
        if (--_manager._busy == 0)
            _manager.collect();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ActionManager& _manager;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::TargetActions* ActionManager::find(const Node* target) const
{
    const auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

ActionManager::TargetActions& ActionManager::targetFor(Node* target, bool paused)
{
    if (TargetActions* existing = find(target))
        return *existing;
    std::unique_ptr<TargetActions> actions;
    if (_spareTargets.empty()) {
        actions = std::make_unique<TargetActions>();
    } else {
        actions = std::move(_spareTargets.back());
        _spareTargets.pop_back();
    }
    actions->target = target;
    actions->slot = _targets.size();
    actions->paused = paused;
    target->retain();
    TargetActions* raw = actions.get();
    _targets.push_back(std::move(actions));
    _byTarget[target] = raw;
    return *raw;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) {
        log("<ActionManager> addAction: needs an action and a target");
        return;
    }
    // Running here, or inside a sequence or another action that drives it.
    if (action->_managed || action->getTarget()) {
        log("<ActionManager> addAction: the action is already running");
        return;
    }
    Busy busy(*this);
    TargetActions& actions = targetFor(target, paused);
    if (actions.live == 0)
        actions.paused = paused;
    action->retain();
    action->_managed = true;
    actions.entries.push_back(Entry{action, _updating ? _pass : 0});
    ++actions.live;
    action->startWithTarget(target);
}

void ActionManager::removeEntry(TargetActions& actions, size_t index)
{
    Entry& entry = actions.entries[index];
    if (entry.removed)
        return;
    entry.removed = true;
    --actions.live;
    _needsCollect = true;
    if (!actions.hasRemovals) {
        actions.hasRemovals = true;
        _withRemovals.push_back(&actions);
    }
    Action* action = entry.action;
    if (action->getTarget())
        action->stop();
}

void ActionManager::removeMatching(Node* target, const std::function<bool(const Action&)>& matches, bool firstOnly)
{
    Busy busy(*this);
    TargetActions* actions = find(target);
    if (!actions)
        return;
    // Actions started by the stops themselves are left running.
    const size_t count = actions->entries.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = actions->entries[i];
        if (entry.removed || !matches(*entry.action))
            continue;
        removeEntry(*actions, i);
        if (firstOnly)
            return;
    }
}

void ActionManager::removeAllActions()
{
    Busy busy(*this);
    const size_t count = _targets.size();
    for (size_t t = 0; t < count; ++t)
        if (_targets[t] && _targets[t]->target)
            removeAllActionsFromTarget(_targets[t]->target);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    removeMatching(target, [](const Action&) { return true; }, false);
}

void ActionManager::removeAction(Action* action)
{
    if (!action || !action->_managed)
        return;
    removeMatching(action->getOriginalTarget(), [action](const Action& a) { return &a == action; }, true);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    removeMatching(target, [tag](const Action& a) { return a.getTag() == tag; }, true);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    removeMatching(target, [tag](const Action& a) { return a.getTag() == tag; }, false);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    const TargetActions* actions = find(target);
    if (!actions)
        return nullptr;
    for (const Entry& entry : actions->entries)
        if (!entry.removed && entry.action->getTag() == tag)
            return entry.action;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const TargetActions* actions = find(target);
    return actions ? actions->live : 0;
}

size_t ActionManager::getNumberOfRunningActions() const
{
    size_t count = 0;
    for (const auto& actions : _targets)
        count += actions ? actions->live : 0;
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    if (TargetActions* actions = find(target))
        actions->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (TargetActions* actions = find(target))
        actions->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const
{
    const TargetActions* actions = find(target);
    return actions && actions->paused;
}

// The targets and their entries lie all over the heap once sprites have changed animations for a
// while, and each step begins with a wait for memory: asking for the ones a few targets ahead
// while this one steps overlaps those waits. The record is asked for before its entries, which it
// points to.
constexpr size_t kPrefetchTargetsAhead = 8;
constexpr size_t kPrefetchEntriesAhead = 4;

void ActionManager::prefetchAhead(size_t targetIndex) const
{
    if (targetIndex + kPrefetchTargetsAhead < _targets.size())
        __builtin_prefetch(_targets[targetIndex + kPrefetchTargetsAhead].get());
    if (targetIndex + kPrefetchEntriesAhead < _targets.size())
        if (const TargetActions* ahead = _targets[targetIndex + kPrefetchEntriesAhead].get())
            __builtin_prefetch(ahead->entries.data());
}

void ActionManager::update(float dt)
{
    if (_updating)
        return;
    Busy busy(*this);
    _updating = true;
    ++_pass;
    for (size_t t = 0; t < _targets.size(); ++t) {
        prefetchAhead(t);
        stepTarget(t, dt);
    }
    _updating = false;
}

void ActionManager::stepTarget(size_t targetIndex, float dt)
{
    if (!_targets[targetIndex])
        return;
    TargetActions& actions = *_targets[targetIndex];
    for (size_t i = 0; i < actions.entries.size(); ++i) {
        if (actions.paused)
            return;
        const Entry& entry = actions.entries[i];
        if (entry.removed || entry.addedInPass == _pass)
            continue;
        Action* action = entry.action;
        action->step(dt);
        if (!actions.entries[i].removed && action->isDone())
            removeEntry(actions, i);
    }
}

void ActionManager::collect()
{
    // Releasing may destroy objects whose destructors remove more actions: repeat until settled.
    // The releases run busy, so removals they cause only queue up for the next round here.
    while (_needsCollect) {
        _needsCollect = false;
        _collecting.swap(_withRemovals);
        for (TargetActions* actions : _collecting) {
            actions->hasRemovals = false;
            std::erase_if(actions->entries, [this](Entry& entry) {
                if (!entry.removed)
                    return false;
                entry.action->_managed = false;
                _doomed.push_back(entry.action);
                return true;
            });
            if (actions->entries.empty()) {
                _byTarget.erase(actions->target);
                _doomed.push_back(actions->target);
                actions->target = nullptr;
                _spareTargets.push_back(std::move(_targets[actions->slot]));
                ++_emptySlots;
            }
        }
        _collecting.clear();
        closeEmptySlots();
        ++_busy;
        for (Ref* object : _doomed)
            object->release();
        _doomed.clear();
        --_busy;
    }
}

void ActionManager::closeEmptySlots()
{
    if (_emptySlots * 2 < _targets.size())
        return;
    size_t kept = 0;
    for (auto& actions : _targets) {
        if (!actions)
            continue;
        actions->slot = kept;
        _targets[kept++] = std::move(actions);
    }
    _targets.resize(kept);
    _emptySlots = 0;
}

} // namespace engine
