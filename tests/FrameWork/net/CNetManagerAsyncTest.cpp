// The background connection attempt: its result reaches the script on the main thread.

#include "NetFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace nettest;

namespace {

// Starts attempts from the script, waits for them without running a frame, and reads back the
// results the script's callback collected.
class AsyncConnectTest : public NetFixture {
protected:
    void startFromScript(const std::string& host, int port)
    {
        run("net:AsynConnectByLuaCallback('" + host + "', " + std::to_string(port) + ")");
    }

    // The attempt itself takes no frame; only handing its result over does.
    bool attemptFinished()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Polls every millisecond and gives up after two seconds, so a stuck attempt fails the
        // test instead of hanging it.
        while (!net->IsAsyncConnectDone()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::string asyncResults()
    {
        // Joins the collected results with spaces: no callback gives an empty text, and two
        // successful ones give "0 0".
        run("async_text = table.concat(async_results, ' ')");
        return global("async_text");
    }
};

} // namespace

TEST_F(AsyncConnectTest, ResultReachesTheScriptInTheNextPumpThenTheStatusFollows)
{
    startFromScript("127.0.0.1", listener.port());
    ASSERT_TRUE(attemptFinished());
    EXPECT_EQ(asyncResults(), "") << "the script is never called from the background thread";
    ServerPeer peer(listener.accept());
    ASSERT_TRUE(peer.ok());
    // This one frame hands over the result of starting the attempt. The connection status comes
    // separately, as a message in this or a later frame.
    frame();
    EXPECT_EQ(asyncResults(), "0");
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    EXPECT_EQ(received(), "status1");
    EXPECT_EQ(asyncResults(), "0") << "delivered once";
}

TEST_F(AsyncConnectTest, AnAttemptThatCannotStartGivesMinusOne)
{
    // An empty host fails before any connection exists, so the script gets -1 but neither a status
    // message nor a disconnect call.
    startFromScript("", listener.port());
    ASSERT_TRUE(attemptFinished());
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(asyncResults(), "-1");
    EXPECT_EQ(receivedCount(), 0);
    EXPECT_EQ(disconnects(), 0);
}

TEST_F(AsyncConnectTest, ARefusedAttemptStartsThenReportsStatusThree)
{
    sockettest::RefusingPort refusing;
    startFromScript("127.0.0.1", refusing.port());
    ASSERT_TRUE(attemptFinished());
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    // The result 0 says only that the attempt started. The refusal shows up later as status 3 with
    // one disconnect call.
    EXPECT_EQ(asyncResults(), "0");
    EXPECT_EQ(received(), "status3");
    EXPECT_EQ(disconnects(), 1);
}

TEST_F(AsyncConnectTest, ALaterCallStartsANewAttemptOnceTheFirstHasFinished)
{
    startFromScript("127.0.0.1", listener.port());
    ASSERT_TRUE(attemptFinished());
    ServerPeer first(listener.accept());
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    // Ends the first connection so that the second call has to make a new one, which the listener
    // then accepts as a second peer.
    run("net:DisConnet()");
    EXPECT_TRUE(first.seesEndOfStream());

    startFromScript("127.0.0.1", listener.port());
    ASSERT_TRUE(attemptFinished());
    ServerPeer second(listener.accept());
    ASSERT_TRUE(second.ok()) << "the second call connected again";
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    EXPECT_EQ(asyncResults(), "0 0");
    EXPECT_EQ(received(), "status1 status1");
}

TEST_F(AsyncConnectTest, AsynConnectOnTheMainThreadCallsTheHandlerAtOnce)
{
    startFromScript("127.0.0.1", listener.port()); // stores the address
    ASSERT_TRUE(attemptFinished());
    frame();
    // Emptying the table first drops the 0 of the earlier attempt, so the single 0 checked below
    // can only come from the direct call.
    run("async_results = {} net:DisConnet() direct = net:AsynConnect()");
    EXPECT_EQ(run("return direct"), 0);
    EXPECT_EQ(asyncResults(), "0") << "handed over without waiting for a frame";
}

TEST_F(AsyncConnectTest, PurgingTheManagerWaitsForARunningAttempt)
{
    startFromScript("127.0.0.1", listener.port());
    // The attempt may still be running here, since nothing has waited for it.
    CNetManager::purgeCNetManagerInstance();
    EXPECT_EQ(asyncResults(), "") << "a manager that is gone calls no script";
    // The old pointer died with the purged manager, so it is fetched again before use. The new
    // manager starts unconnected, at state -1.
    net = CNetManager::Instance();
    EXPECT_EQ(net->GetConnectState(), -1);
}
