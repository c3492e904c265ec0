#pragma once
// Runs per-target updates in priority order and keyed timers once per frame, safe against changes
// made by the callbacks themselves.

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;

    // Runs before every other update (the lowest priority number).
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    static constexpr int PRIORITY_NON_SYSTEM_MIN = INT_MIN + 1;
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // One update per owner, called every frame with dt; lower priority numbers run first and equal
    // priorities run in the order they were scheduled. Scheduling again replaces the callback and
    // priority. An update scheduled during a pass starts with the next pass. `paused` (here and for
    // timers) applies to an owner new to the scheduler; a known owner keeps its pause state.
    void scheduleUpdate(void* owner, int priority, bool paused, Callback update);
    void unscheduleUpdate(void* owner);
    bool isUpdateScheduled(void* owner) const;

    // A timer keyed by (owner, key): called every `interval` seconds (every frame for 0), first after
    // `delay`, then `repeat` more times (REPEAT_FOREVER: until unscheduled). Scheduling an existing
    // key again replaces it and starts its time over.
    void schedule(Callback callback, void* owner, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Callback callback, void* owner, float interval, bool paused, const std::string& key);
    // Called once, `delay` seconds from now.
    void scheduleOnce(Callback callback, void* owner, float delay, const std::string& key);
    void unschedule(const std::string& key, void* owner);
    bool isScheduled(const std::string& key, void* owner) const;

    // Removes the owner's update and all its timers.
    void unscheduleAllForTarget(void* owner);
    // Removes the owner's timers; its update stays.
    void unscheduleTimersForTarget(void* owner);
    void unscheduleAll();

    // A paused target keeps its update and timers but none of them runs or counts time.
    void pauseTarget(void* owner);
    void resumeTarget(void* owner);
    bool isTargetPaused(void* owner) const;

    // Multiplies every dt handed to update(); 1 is real time.
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    // One pass: every update in priority order, then every timer in scheduling order.
    void update(float dt);

private:
    struct UpdateEntry;
    struct Timer;
    struct Target;

    Target* findTarget(void* owner) const;
    Target& targetFor(void* owner, bool paused);
    Timer* findTimer(Target& target, const std::string& key) const;
    void markTimersRemoved(Target& target);
    void markTargetRemoved(Target& target);
    void insertUpdate(std::unique_ptr<UpdateEntry> entry);
    void runUpdates(float dt);
    void runTimers(float dt);
    void runTimer(Timer& timer, float dt);
    void collectRemoved();

    std::vector<std::unique_ptr<UpdateEntry>> _updates;
    std::vector<std::unique_ptr<UpdateEntry>> _pendingUpdates;
    std::vector<std::unique_ptr<Target>> _targets;
    std::unordered_map<void*, Target*> _targetsByOwner;
    uint64_t _nextSequence = 0;
    uint64_t _pass = 0;
    bool _updating = false;
    float _timeScale = 1.0f;
};

} // namespace engine
