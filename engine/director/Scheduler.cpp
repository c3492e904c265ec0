/*
 * Calls one update callback per owner in priority order and then the owners' keyed timers, with a
 * dt multiplied by the time scale. Each owner pointer maps to a Target that points to its live
 * update entry and holds its timers. Outside a pass, changes reach the lists at once; during a
 * pass, callbacks set flags or append, and collectRemoved() does the erasing and merging after the
 * last timer has run. Targets left with no update and no timers are dropped in that same sweep.
 */
#include "engine/director/Scheduler.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Entries are never erased or overwritten while a pass runs (a callback may be the one being
// replaced); they are marked removed and collected when the pass ends.
struct Scheduler::UpdateEntry {
    Target* target;
    int priority;
    uint64_t sequence;
    Callback callback;
    bool removed = false;
};

struct Scheduler::Timer {
    std::string key;
    Callback callback;
    float interval;
    // Calls after the first one: 0 gives one call, 2 gives three, since a timer finishes when
    // executed exceeds it.
    unsigned repeat;
    float delay;
    // A timer made by a callback carries the running pass's number, so runTimers() skips it until
    // the next pass; one made between passes is not held back.
    uint64_t createdInPass;
    float elapsed = 0;
    unsigned executed = 0;
    bool delaying = false;
    bool removed = false;
};

struct Scheduler::Target {
    void* owner;
    bool paused;
    UpdateEntry* update = nullptr;
    std::vector<std::unique_ptr<Timer>> timers;
};

namespace {
bool runsBefore(int priority, uint64_t sequence, int otherPriority, uint64_t otherSequence)
{
    return priority != otherPriority ? priority < otherPriority : sequence < otherSequence;
}
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::Target* Scheduler::findTarget(void* owner) const
{
    const auto it = _targetsByOwner.find(owner);
    return it == _targetsByOwner.end() ? nullptr : it->second;
}

Scheduler::Target& Scheduler::targetFor(void* owner, bool paused)
{
    if (Target* existing = findTarget(owner))
        return *existing;
    auto target = std::make_unique<Target>();
    target->owner = owner;
    target->paused = paused;
    Target* raw = target.get();
    _targets.push_back(std::move(target));
    _targetsByOwner[owner] = raw;
    return *raw;
}

// Skipping removed timers lets a key replaced or finished during a pass be scheduled again while
// its old timer still waits for collection.
Scheduler::Timer* Scheduler::findTimer(Target& target, const std::string& key) const
{
    for (auto& timer : target.timers)
        if (!timer->removed && timer->key == key)
            return timer.get();
    return nullptr;
}

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> entry)
{
    const auto at = std::upper_bound(_updates.begin(), _updates.end(), entry, [](const auto& a, const auto& b) {
        return runsBefore(a->priority, a->sequence, b->priority, b->sequence);
    });
    _updates.insert(at, std::move(entry));
}

void Scheduler::scheduleUpdate(void* owner, int priority, bool paused, Callback update)
{
    if (!owner || !update)
        return;
    Target& target = targetFor(owner, paused);
    // Replacing in place keeps the sequence number, and so the owner's turn among equal
    // priorities. A new priority, or a change during a pass, makes a new entry that goes behind
    // its equals.
    if (target.update && target.update->priority == priority && !_updating) {
        target.update->callback = std::move(update);
        return;
    }
    if (target.update)
        target.update->removed = true;
    auto entry = std::make_unique<UpdateEntry>(UpdateEntry{&target, priority, _nextSequence++, std::move(update)});
    target.update = entry.get();
    if (_updating)
        _pendingUpdates.push_back(std::move(entry));
    else {
        insertUpdate(std::move(entry));
        collectRemoved();
    }
}

void Scheduler::unscheduleUpdate(void* owner)
{
    Target* target = findTarget(owner);
    if (!target || !target->update)
        return;
    target->update->removed = true;
    target->update = nullptr;
    if (!_updating)
        collectRemoved();
}

bool Scheduler::isUpdateScheduled(void* owner) const
{
    const Target* target = findTarget(owner);
    return target && target->update;
}

void Scheduler::schedule(Callback callback, void* owner, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key)
{
    if (!owner || !callback || key.empty()) {
        log("<Scheduler> schedule needs an owner, a callback and a key");
        return;
    }
    Target& target = targetFor(owner, paused);
    interval = std::max(0.0f, interval);
    delay = std::max(0.0f, delay);
    Timer* existing = findTimer(target, key);
    // Outside a pass the timer is overwritten and keeps its place in the list, with elapsed and
    // executed back at 0. During a pass it could be the one now calling, so it is flagged and a
    // fresh one is appended.
    if (existing && !_updating) {
        *existing = Timer{key, std::move(callback), interval, repeat, delay, _pass};
        existing->delaying = delay > 0;
        return;
    }
    if (existing)
        existing->removed = true;
    auto timer = std::make_unique<Timer>(Timer{key, std::move(callback), interval, repeat, delay, _pass});
    timer->delaying = delay > 0;
    target.timers.push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, void* owner, float interval, bool paused, const std::string& key)
{
    schedule(std::move(callback), owner, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::scheduleOnce(Callback callback, void* owner, float delay, const std::string& key)
{
    const Target* target = findTarget(owner);
    schedule(std::move(callback), owner, 0.0f, 0, delay, target && target->paused, key);
}

void Scheduler::unschedule(const std::string& key, void* owner)
{
    Target* target = findTarget(owner);
    if (!target)
        return;
    if (Timer* timer = findTimer(*target, key)) {
        timer->removed = true;
        if (!_updating)
            collectRemoved();
    }
}

bool Scheduler::isScheduled(const std::string& key, void* owner) const
{
    Target* target = findTarget(owner);
    return target && findTimer(*target, key);
}

void Scheduler::markTimersRemoved(Target& target)
{
    for (auto& timer : target.timers)
        timer->removed = true;
}

void Scheduler::markTargetRemoved(Target& target)
{
    if (target.update)
        target.update->removed = true;
    target.update = nullptr;
    markTimersRemoved(target);
}

void Scheduler::unscheduleTimersForTarget(void* owner)
{
    Target* target = findTarget(owner);
    if (!target)
        return;
    markTimersRemoved(*target);
    if (!_updating)
        collectRemoved();
}

void Scheduler::unscheduleAllForTarget(void* owner)
{
    Target* target = findTarget(owner);
    if (!target)
        return;
    markTargetRemoved(*target);
    if (!_updating)
        collectRemoved();
}

void Scheduler::unscheduleAll()
{
    for (auto& target : _targets)
        markTargetRemoved(*target);
    if (!_updating)
        collectRemoved();
}

// An owner with nothing scheduled has no target, so pausing it does nothing, and the pause state
// is lost once its target is collected.
void Scheduler::pauseTarget(void* owner)
{
    if (Target* target = findTarget(owner))
        target->paused = true;
}

void Scheduler::resumeTarget(void* owner)
{
    if (Target* target = findTarget(owner))
        target->paused = false;
}

bool Scheduler::isTargetPaused(void* owner) const
{
    const Target* target = findTarget(owner);
    return target && target->paused;
}

void Scheduler::update(float dt)
{
    // A callback that calls update() is ignored, because a nested pass would sweep entries the
    // outer loops still hold.
    if (_updating)
        return;
    dt *= _timeScale;
    _updating = true;
    ++_pass;
    runUpdates(dt);
    runTimers(dt);
    _updating = false;
    collectRemoved();
}

void Scheduler::runUpdates(float dt)
{
    // Updates scheduled during the pass wait in _pendingUpdates, so this vector does not change.
    for (const auto& entry : _updates)
        if (!entry->removed && !entry->target->paused)
            entry->callback(dt);
}

void Scheduler::runTimers(float dt)
{
    // Indexes, not iterators: callbacks may append targets and timers (which wait for the next pass).
    for (size_t t = 0; t < _targets.size(); ++t) {
        // The size and the target are read again on each turn, since a callback may make either
        // vector reallocate. One target's timers run together, before the next target's.
        for (size_t i = 0; i < _targets[t]->timers.size(); ++i) {
            Target& target = *_targets[t];
            Timer& timer = *target.timers[i];
            if (target.paused || timer.removed || timer.createdInPass == _pass)
                continue;
            runTimer(timer, dt);
        }
    }
}

void Scheduler::runTimer(Timer& timer, float dt)
{
    // With interval 0.5 and frames of 0.375, the second frame reaches 0.75, calls back with 0.75
    // and keeps 0.25. A further frame of 1.5 makes 1.75: one call, and the 1.25 left is cut to
    // 0.25.
    timer.elapsed += dt;
    const float due = timer.delaying ? timer.delay : timer.interval;
    if (timer.elapsed < due)
        return;
    const float elapsed = timer.elapsed;
    timer.elapsed -= due;
    // After a long frame keep the phase but drop the backlog instead of firing every frame.
    if (!timer.delaying && timer.interval > 0 && timer.elapsed >= timer.interval)
        timer.elapsed = std::fmod(timer.elapsed, timer.interval);
    // At interval 0 nothing is subtracted, so without this reset the callback would be handed a
    // growing total instead of the frame's dt.
    if (timer.interval == 0 && !timer.delaying)
        timer.elapsed = 0;
    timer.delaying = false;
    ++timer.executed;
    const bool finished = timer.repeat != REPEAT_FOREVER && timer.executed > timer.repeat;
    // Flagged before the call, so the callback can schedule the same key again and have it kept.
    if (finished)
        timer.removed = true;
    timer.callback(elapsed);
}

void Scheduler::collectRemoved()
{
    std::erase_if(_updates, [](const auto& entry) { return entry->removed; });
    auto pending = std::move(_pendingUpdates);
    _pendingUpdates.clear();
    for (auto& entry : pending)
        if (!entry->removed)
            insertUpdate(std::move(entry));
    for (auto& target : _targets)
        std::erase_if(target->timers, [](const auto& timer) { return timer->removed; });
    // Targets go last: by now the flagged entries that point at them have left _updates, and their
    // timer lists are up to date. The map entry goes too, so a later schedule builds a new target.
    std::erase_if(_targets, [this](const auto& target) {
        if (target->update || !target->timers.empty())
            return false;
        _targetsByOwner.erase(target->owner);
        return true;
    });
}

} // namespace engine
