/*
 * Drives a scheduler by hand, one update call per frame, and compares the callbacks that ran. It
 * holds two kinds: updates, one per owner and ordered by priority, and timers, told apart by owner
 * and key and run after the updates. Owners are mere addresses here. Several tests change the
 * schedule from inside a callback, where a removal counts at once and an addition waits for the
 * next pass. Each test makes its own scheduler, so they share no state.
 */
#include "engine/director/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using engine::Scheduler;

namespace {

// Distinct owner addresses.
struct Owners {
    // Only the addresses matter, never the values; valid indexes are 0 to 7.
    int slots[8] = {};
    void* operator[](int i) { return &slots[i]; }
};

} // namespace

TEST(Scheduler, UpdatesRunByPrioritySystemFirstAndStableAmongEquals)
{
    Scheduler scheduler;
    Owners owner;
    std::vector<std::string> calls;
    // The name is captured by value because the returned callback outlives this call's parameter.
    const auto record = [&](const char* name) { return [&calls, name](float) { calls.emplace_back(name); }; };
    scheduler.scheduleUpdate(owner[0], 0, false, record("zero-a"));
    scheduler.scheduleUpdate(owner[1], 5, false, record("five"));
    scheduler.scheduleUpdate(owner[2], -3, false, record("minus-three"));
    scheduler.scheduleUpdate(owner[3], 0, false, record("zero-b"));
    scheduler.scheduleUpdate(owner[4], Scheduler::PRIORITY_SYSTEM, false, record("system"));
    scheduler.scheduleUpdate(owner[5], Scheduler::PRIORITY_NON_SYSTEM_MIN, false, record("lowest-non-system"));
    // Lower numbers run first, and the two updates of priority 0 keep the order in which they were
    // scheduled.
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"system", "lowest-non-system", "minus-three", "zero-a", "zero-b",
                                               "five"}));
}

TEST(Scheduler, UpdatesRunBeforeTimersAndReceiveTheScaledDelta)
{
    Scheduler scheduler;
    Owners owner;
    std::vector<std::string> calls;
    float updateDt = 0;
    // Scheduled before the update, so the order checked below comes from the kind of callback and
    // not from the order of the calls.
    scheduler.schedule([&](float) { calls.emplace_back("timer"); }, owner[0], 0, false, "t");
    scheduler.scheduleUpdate(owner[1], 10, false, [&](float dt) {
        calls.emplace_back("update");
        updateDt = dt;
    });
    // The callback gets 0.2 * 0.5 = 0.1.
    scheduler.setTimeScale(0.5f);
    scheduler.update(0.2f);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "timer"}));
    EXPECT_FLOAT_EQ(updateDt, 0.1f);
}

TEST(Scheduler, CallbackRemovedDuringThePassIsNotCalledAndAddedOneWaitsForTheNextPass)
{
    Scheduler scheduler;
    Owners owner;
    std::vector<std::string> calls;
    scheduler.scheduleUpdate(owner[0], 0, false, [&](float) {
        calls.emplace_back("self");
        // Removes the callback that is now running; the pass must still go on to the next one.
        scheduler.unscheduleUpdate(owner[0]);
    });
    bool firstPass = true;
    scheduler.scheduleUpdate(owner[1], 1, false, [&](float) {
        calls.emplace_back("remover");
        // exchange returns the old value and leaves false behind, so the schedule is changed in
        // the first pass only.
        if (!std::exchange(firstPass, false))
            return;
        // This update has a later priority and the timer below runs after all updates, so both are
        // still due in this pass and must be dropped from it.
        scheduler.unscheduleUpdate(owner[2]);
        scheduler.unschedule("late", owner[3]);
        // Priority -100 sorts ahead of the running callback, so this one is first to run, but only
        // in the next pass.
        scheduler.scheduleUpdate(owner[4], -100, false, [&](float) { calls.emplace_back("added-update"); });
        scheduler.schedule([&](float) { calls.emplace_back("added-timer"); }, owner[5], 0, false, "new");
    });
    scheduler.scheduleUpdate(owner[2], 2, false, [&](float) { calls.emplace_back("removed-update"); });
    scheduler.schedule([&](float) { calls.emplace_back("removed-timer"); }, owner[3], 0, false, "late");

    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "remover"}));
    calls.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"added-update", "remover", "added-timer"}));
    EXPECT_FALSE(scheduler.isUpdateScheduled(owner[0]));
}

TEST(Scheduler, TimerUnschedulingAllOfItsOwnerFromItsCallbackStopsTheOwnersOtherTimers)
{
    Scheduler scheduler;
    Owners owner;
    int first = 0, second = 0;
    scheduler.schedule([&](float) {
        ++first;
        // The owner's other timer is still due in this same pass, so it must never run.
        scheduler.unscheduleAllForTarget(owner[0]);
    }, owner[0], 0, false, "first");
    scheduler.schedule([&](float) { ++second; }, owner[0], 0, false, "second");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(scheduler.isScheduled("second", owner[0]));
}

TEST(Scheduler, TimerIntervalDelayAndRepeat)
{
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        std::vector<int> firingFrames;  // frames of 0.1 s, counted from 1
    };
    // Time past an interval is carried over: 0.25 s is due at 0.25, 0.5 and 0.75, which frames 3,
    // 5 and 8 reach. The repeat count excludes the first run, so 2 gives three firings and 0 gives
    // one. A delay stands in for the first interval: 0.2 s, then every 0.3 s, fires at 0.2, 0.5
    // and 0.8.
    const Case cases[] = {
        {"every frame", 0, Scheduler::REPEAT_FOREVER, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"every 0.25 s", 0.25f, Scheduler::REPEAT_FOREVER, 0, {3, 5, 8}},
        {"twice more after the first", 0.2f, 2, 0, {2, 4, 6}},
        {"after a delay, then each 0.3 s", 0.3f, Scheduler::REPEAT_FOREVER, 0.2f, {2, 5, 8}},
        {"once after 0.35 s", 0, 0, 0.35f, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        int owner = 0;
        std::vector<int> fired;
        int frame = 0;
        // Captures frame by reference, so each firing records the frame that is running at that
        // moment.
        scheduler.schedule([&](float) { fired.push_back(frame); }, &owner, c.interval, c.repeat, c.delay, false, "k");
        // 0.1 is not exact in binary: step in units that are.
        for (frame = 1; frame <= 8; ++frame)
            scheduler.update(0.100001f);
        EXPECT_EQ(fired, c.firingFrames);
    }
}

TEST(Scheduler, ScheduleOnceRunsOnceAndCanBeCancelledOrReplacedByKey)
{
    Scheduler scheduler;
    Owners owner;
    std::vector<std::string> calls;
    scheduler.scheduleOnce([&](float) { calls.emplace_back("cancelled"); }, owner[0], 0.1f, "a");
    scheduler.scheduleOnce([&](float) { calls.emplace_back("replaced"); }, owner[0], 0.1f, "b");
    // Same owner and key as the line above, so it takes that timer's place and brings its own
    // delay of 0.3 s.
    scheduler.scheduleOnce([&](float) { calls.emplace_back("replacement"); }, owner[0], 0.3f, "b");
    scheduler.scheduleOnce([&](float) { calls.emplace_back("other owner"); }, owner[1], 0.1f, "a");
    // Only owner 0 loses its timer; owner 1 uses the same key but keeps its own.
    scheduler.unschedule("a", owner[0]);
    for (int i = 0; i < 5; ++i)
        scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"other owner", "replacement"}));
    EXPECT_FALSE(scheduler.isScheduled("b", owner[0]));
}

TEST(Scheduler, OnceTimerMayScheduleItsOwnKeyAgainFromItsCallback)
{
    Scheduler scheduler;
    int owner = 0;
    int runs = 0;
    // A named std::function, since the callback has to pass itself on. It is captured by reference
    // and must live as long as the timers may run.
    std::function<void(float)> again = [&](float) {
        // The first two runs schedule the key again and the third does not, so five updates give 3
        // runs. Ending the finished timer must not take away the new one under the same key.
        if (++runs < 3)
            scheduler.scheduleOnce(again, &owner, 0, "again");
    };
    scheduler.scheduleOnce(again, &owner, 0, "again");
    for (int i = 0; i < 5; ++i)
        scheduler.update(0.1f);
    EXPECT_EQ(runs, 3);
}

TEST(Scheduler, PausedTargetNeitherRunsNorCountsTime)
{
    Scheduler scheduler;
    int owner = 0;
    int updates = 0, timers = 0;
    scheduler.scheduleUpdate(&owner, 0, false, [&](float) { ++updates; });
    scheduler.schedule([&](float) { ++timers; }, &owner, 0.25f, false, "t");
    // Counts 0.2 s of the timer's 0.25 s before the pause.
    scheduler.update(0.2f);
    scheduler.pauseTarget(&owner);
    EXPECT_TRUE(scheduler.isTargetPaused(&owner));
    for (int i = 0; i < 10; ++i)
        scheduler.update(0.2f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(timers, 0);
    scheduler.resumeTarget(&owner);
    // 0.2 s from before the pause plus 0.1 s now passes 0.25 s, so the timer fires once; the ten
    // paused steps add nothing.
    scheduler.update(0.1f);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(timers, 1);
}

TEST(Scheduler, TargetScheduledPausedWaitsForResume)
{
    Scheduler scheduler;
    int owner = 0;
    int updates = 0;
    scheduler.scheduleUpdate(&owner, 0, true, [&](float) { ++updates; });
    scheduler.update(0.1f);
    EXPECT_EQ(updates, 0);
    // An owner scheduled as paused is released by the same call that ends a later pause.
    scheduler.resumeTarget(&owner);
    scheduler.update(0.1f);
    EXPECT_EQ(updates, 1);
}

TEST(Scheduler, ReschedulingAnUpdateReplacesItsCallbackAndPriority)
{
    Scheduler scheduler;
    Owners owner;
    std::vector<std::string> calls;
    scheduler.scheduleUpdate(owner[0], 0, false, [&](float) { calls.emplace_back("old"); });
    scheduler.scheduleUpdate(owner[1], 1, false, [&](float) { calls.emplace_back("other"); });
    // An owner has one update, so this replaces the first callback, and priority 2 moves it behind
    // the other owner's 1.
    scheduler.scheduleUpdate(owner[0], 2, false, [&](float) { calls.emplace_back("new"); });
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"other", "new"}));
}

TEST(Scheduler, UnscheduleTimersKeepsTheUpdate)
{
    Scheduler scheduler;
    int owner = 0;
    int updates = 0, timers = 0;
    scheduler.scheduleUpdate(&owner, 0, false, [&](float) { ++updates; });
    scheduler.schedule([&](float) { ++timers; }, &owner, 0, false, "t");
    // Takes away the owner's timers only; the update under the same address goes on.
    scheduler.unscheduleTimersForTarget(&owner);
    scheduler.update(0.1f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(timers, 0);
}
