/*
 * Checks what a director frame runs and how scenes take the stage. Most tests step frames by hand
 * with a fixed delta, and callbacks write to a log or raise counters to show what ran. A frame
 * runs the main-thread queue, then the scheduler, then drains the autorelease pool; stopping and
 * ending hold back the whole frame, while pausing holds back only the scheduler. Director and pool
 * are global, so the fixture clears both after each test.
 */
#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Director;
using engine::Scene;

namespace {

class DirectorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        // Comes after the director's end, so objects autoreleased up to that point are freed too
        // and do not reach the next test.
        engine::AutoreleasePool::getInstance().clear();
    }
};

// Writes to the log when destroyed, which makes the pool's drain visible among the other entries.
struct Probe : engine::Ref {
    std::vector<std::string>* log;
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    ~Probe() override { log->emplace_back("released"); }
};

// A scene that logs its life on stage.
struct LoggingScene : Scene {
    std::vector<std::string>* log;
    std::string name;
    // Runs init here because the tests make this scene with plain new.
    LoggingScene(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) { init(); }
    void onEnter() override
    {
        Scene::onEnter();
        log->push_back(name + " enter");
    }
    void onExit() override
    {
        Scene::onExit();
        log->push_back(name + " exit");
    }
    void cleanup() override
    {
        Scene::cleanup();
        log->push_back(name + " cleanup");
    }
    ~LoggingScene() override { log->push_back(name + " gone"); }
};

} // namespace

TEST_F(DirectorTest, StepFrameRunsTheMainThreadQueueThenTheSchedulerThenDrainsThePool)
{
    std::vector<std::string> log;
    auto* director = Director::getInstance();
    auto* scene = Scene::create();
    director->runWithScene(scene);
    scene->schedule([&](float dt) {
        // 0.25 is exact in binary, so the cast gives 250 and not 249.
        log.emplace_back("timer " + std::to_string(int(dt * 1000)));
        (new Probe(&log))->autorelease();
    }, "t");
    // Queued after the timer was scheduled, yet logged before it, because the queue runs first.
    engine::runOnMainThread([&] { log.emplace_back("queued"); });

    director->stepFrame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"queued", "timer 250", "released"}));
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
}

TEST_F(DirectorTest, StoppedAnimationRunsNothingUntilStartedAgain)
{
    auto* director = Director::getInstance();
    auto* scene = Scene::create();
    director->runWithScene(scene);
    int ticks = 0, queued = 0;
    scene->schedule([&](float) { ++ticks; }, "t");
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimationRunning());
    // The stopped frame leaves this function in the queue; it is run once after the restart, not
    // lost.
    engine::runOnMainThread([&] { ++queued; });
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(queued, 0);
    director->startAnimation();
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(queued, 1);
}

TEST_F(DirectorTest, PauseStopsTheSchedulerOnly)
{
    auto* director = Director::getInstance();
    auto* scene = Scene::create();
    director->runWithScene(scene);
    int ticks = 0, queued = 0;
    scene->schedule([&](float) { ++ticks; }, "t");
    director->pause();
    engine::runOnMainThread([&] { ++queued; });
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 0);
    // Unlike a stopped director, a paused one still runs the queue.
    EXPECT_EQ(queued, 1);
    director->resume();
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 1);
}

TEST_F(DirectorTest, FirstSceneStartsAtOnceAndReplacementWaitsForTheNextFrame)
{
    std::vector<std::string> log;
    auto* director = Director::getInstance();
    auto* first = new LoggingScene(&log, "first");
    director->runWithScene(first);
    // The director keeps the running scene alive, so the test can give up its own reference.
    first->release();
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_TRUE(first->isRunning());

    auto* second = new LoggingScene(&log, "second");
    director->replaceScene(second);
    second->release();
    EXPECT_EQ(director->getRunningScene(), first);
    // Drops the entry of the first scene's start, so the comparison begins with the replacement.
    log.clear();
    director->stepFrame(0.1f);
    // The old scene is exited, cleaned up and destroyed before the new one enters. From here on
    // first points to a dead object and must not be used.
    EXPECT_EQ(log, (std::vector<std::string>{"first exit", "first cleanup", "first gone", "second enter"}));
    EXPECT_EQ(director->getRunningScene(), second);
    Director::destroyInstance();  // while the log still exists
}

TEST_F(DirectorTest, EndFinishesTheMainLoop)
{
    auto* director = Director::getInstance();
    auto* scene = Scene::create();
    director->runWithScene(scene);
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, "t");
    director->stepFrame(0.1f);
    director->end();
    EXPECT_TRUE(director->isEnded());
    // Neither way of running a frame may tick the timer after the end, so ticks stays at 1.
    director->stepFrame(0.1f);
    director->mainLoop();
    EXPECT_EQ(ticks, 1);
}

TEST_F(DirectorTest, RealTimeFramesKeepTheAnimationInterval)
{
    auto* director = Director::getInstance();
    director->setAnimationInterval(0.02);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.02);
    // Zero leaves the earlier interval in force.
    director->setAnimationInterval(0);  // refused
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.02);

    // A delta given by the caller is used as it is; the call without one measures real time.
    director->runFrameAtInterval(0.5f);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.5f);
    director->runFrameAtInterval();
    // The bound lies 1 ms under the 0.02 s interval to allow for timing error.
    EXPECT_GE(director->getDeltaTime(), 0.019f) << "the second frame waits for the interval";
    EXPECT_LT(director->getDeltaTime(), 1.0f);
}
