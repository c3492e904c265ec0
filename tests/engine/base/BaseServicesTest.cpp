#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Log, CaptureSeesFormattedLinesAndRestoresThePreviousSink)
{
    std::vector<std::string> outer;
    engine::setLogSink([&](std::string_view l) { outer.emplace_back(l); });
    {
        engine::LogCapture capture;
        engine::log("<CAssetsFile>read failed:%s", "#a.png");
        engine::log("value %d", 42);
        ASSERT_EQ(capture.lines().size(), 2u);
        EXPECT_EQ(capture.lines()[0], "<CAssetsFile>read failed:#a.png");
        EXPECT_TRUE(capture.contains("value 42"));
        EXPECT_TRUE(outer.empty());
    }
    engine::log("after");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0], "after");
    engine::setLogSink({});
}

TEST(Clock, ManualClockIsDrivenByTheTest)
{
    {
        engine::ManualClockScope manual(5000);
        EXPECT_EQ(engine::Clock::nowMs(), 5000);
        engine::Clock::advanceMs(120'000);
        EXPECT_EQ(engine::Clock::nowMs(), 125'000);
        EXPECT_EQ(engine::Clock::nowSeconds(), 125);
    }
    EXPECT_FALSE(engine::Clock::isManual());
    EXPECT_GT(engine::Clock::nowMs(), 1'600'000'000'000LL);
}

TEST(MainThread, WorkerFunctionsRunOnTheNextDrainInOrder)
{
    engine::markMainThread();
    std::vector<int> order;
    std::thread worker([&] {
        engine::runOnMainThread([&] { order.push_back(1); });
        engine::runOnMainThread([&] {
            order.push_back(2);
            engine::runOnMainThread([&] { order.push_back(3); });
        });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(engine::drainMainThreadQueue(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(engine::drainMainThreadQueue(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
