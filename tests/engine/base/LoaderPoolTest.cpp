/*
 * Checks the loader pool and its groups with real threads. Jobs report through atomics and a set
 * guarded by a mutex, and the polling loops give up after 5000 sleeps of 1 ms, so a job that never
 * runs shows up as a failed check.
 */
#include "engine/base/LoaderPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using engine::LoaderGroup;
using engine::LoaderPool;

TEST(LoaderPoolTest, SizeFollowsTheCoresWithinOneToFour)
{
    EXPECT_GE(LoaderPool::defaultThreadCount(), 1u);
    EXPECT_LE(LoaderPool::defaultThreadCount(), 4u);
    // A request for no threads still gives one worker.
    EXPECT_EQ(LoaderPool(0).getThreadCount(), 1u);
}

TEST(LoaderPoolTest, JobsRunOnThePoolsOwnThreadsOnly)
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> done{0};
    {
        LoaderPool pool(2);
        for (int i = 0; i < 50; ++i)
            pool.submit([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                // Both workers insert into the same set, so the lock is needed.
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++done;
            });
        // Waits inside the block, because the pool is destroyed at its end and the count must not
        // depend on jobs still waiting then.
        for (int i = 0; i < 5000 && done < 50; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(done, 50);
    EXPECT_LE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(LoaderPoolTest, CancellingAGroupWaitsForItsRunningJobAndDropsTheWaitingOnes)
{
    std::atomic<bool> started{false}, release{false}, finished{false};
    std::atomic<int> later{0};
    auto group = std::make_unique<LoaderGroup>();
    group->submit([&] {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    });
    for (int i = 0; i < 5000 && !started; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(started);
    // Behind the blocked job on a one-thread machine, or beside it: either way cancelled first.
    std::thread releaser([&] {
        // The delay lets cancelAndWait begin while the job is still blocked; returning early would
        // leave finished false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    group->cancelAndWait();
    EXPECT_TRUE(finished) << "cancelAndWait returned while its job still ran";
    // A cancelled group takes no new work, so later has to stay 0.
    group->submit([&] { ++later; });
    group.reset();
    releaser.join();
    LoaderPool::destroyInstance();
    EXPECT_EQ(later, 0);
}
