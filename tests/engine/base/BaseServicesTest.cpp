/*
 * Exercises three process-wide services: the log sinks, the clock and the main-thread queue. Their
 * state is global, so the log tests end by installing an empty sink and the clock test keeps its
 * manual time inside a scope. The queue test joins its worker before it drains, which fixes what
 * is queued and in which order.
 */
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
        // While the capture lives it takes the lines in place of the installed sink, so outer
        // stays empty until the block closes.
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

TEST(Log, EveryLineCarriesItsLevelToTheSinkAndTheCapture)
{
    std::vector<std::pair<engine::LogLevel, std::string>> outer;
    engine::setLevelledLogSink([&](engine::LogLevel level, std::string_view l) { outer.emplace_back(level, l); });
    {
        engine::LogCapture capture;
        engine::log("passing %d", 1);
        engine::logWarning("handled %s", "fault");
        engine::logError("failed %u", 7u);
        engine::logText("plain");
        // logText counts as Info just as log does, so the four calls give Info, Warning, Error,
        // Info in call order.
        const std::vector<engine::LogLevel> expected{engine::LogLevel::Info, engine::LogLevel::Warning,
                                                     engine::LogLevel::Error, engine::LogLevel::Info};
        EXPECT_EQ(capture.levels(), expected);
        EXPECT_EQ(capture.lines()[2], "failed 7");
        EXPECT_EQ(capture.levelOf("handled"), engine::LogLevel::Warning);
        EXPECT_TRUE(outer.empty());
    }
    // The capture gives the levelled sink back whole.
    engine::logError("after");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].first, engine::LogLevel::Error);
    EXPECT_EQ(outer[0].second, "after");
    engine::setLevelledLogSink({});
}

TEST(Clock, ManualClockIsDrivenByTheTest)
{
    {
        engine::ManualClockScope manual(5000);
        EXPECT_EQ(engine::Clock::nowMs(), 5000);
        engine::Clock::advanceMs(120'000);
        // 5000 ms plus 120000 ms is 125000 ms, which nowSeconds tells as 125.
        EXPECT_EQ(engine::Clock::nowMs(), 125'000);
        EXPECT_EQ(engine::Clock::nowSeconds(), 125);
    }
    EXPECT_FALSE(engine::Clock::isManual());
    // A clock still left at the manual 125000 would fall far below this bound.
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
            // Queued from inside a running drain, so it waits for the following one: the first
            // drain counts 2 functions and the second counts 1.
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
