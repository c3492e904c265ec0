// The connection through a proxy that misbehaves: the client keeps running, reports the status
// messages of a lost connection, delivers only whole messages, and loses no kept message across
// a reconnect.

#include "ChaosProxy.h"
#include "NetFixture.h"

#include "FrameWork/net/MsgCoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace nettest;

namespace {

ChaosPlan chopped(size_t pieceBytes, int pauseMs)
{
    ChaosPlan plan;
    plan.pieceBytes = pieceBytes;
    plan.pauseMs = pauseMs;
    return plan;
}

ChaosPlan resetAfter(size_t bytes)
{
    ChaosPlan plan;
    plan.resetAfter = bytes;
    return plan;
}

ChaosPlan refusing()
{
    ChaosPlan plan;
    plan.refuse = true;
    return plan;
}

ChaosPlan injecting(const std::string& bytes, size_t after)
{
    ChaosPlan plan;
    plan.inject = bytes;
    plan.injectAfter = after;
    return plan;
}

// Once a connection is lost the pump stops polling and dispatching, so a loss must not sit
// behind a backlog the pacing leaves for later frames (the disconnect handler runs either way):
// the tests that end a connection mark their data messages as ones the pump drains in a frame.
class ChaosTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        net->PushUnBreakMsg(7);
    }

    static std::string expectedValues(uint16_t protocol, int n)
    {
        std::string words;
        for (int i = 1; i <= n; ++i)
            words += (i > 1 ? " " : "") + std::to_string(protocol) + "=" + std::to_string(i);
        return words;
    }

    void sendKept(int protocol, int value)
    {
        MsgCoder::GetInstance()->Reset();
        MsgCoder::GetInstance()->PushInt(value);
        net->SendMsg(protocol, true);
    }
};

} // namespace

TEST_F(ChaosTest, SlowAndChoppedStreamsDeliverEveryMessageWholeAndInOrder)
{
    const struct {
        const char* name;
        ChaosPlan plan;
    } cases[] = {
        {"one byte at a time", chopped(1, 0)},
        {"three bytes with pauses", chopped(3, 1)},
        {"whole reads, each delayed", chopped(0, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChaosProxy proxy(listener.port(), c.plan);
        auto peer = connectPeer(proxy.port());
        ASSERT_TRUE(peer);
        ASSERT_TRUE(peer->send(intMessages(7, 30)));
        ASSERT_TRUE(framesUntil([&] { return receivedCount() == 30; }));
        EXPECT_EQ(received(), expectedValues(7, 30));
        EXPECT_EQ(disconnects(), 0);
        net->DisConnet();
        forgetReceived();
    }
}

TEST_F(ChaosTest, AResetMidMessageReportsTheLossAndTheKeptMessagesFollowTheReconnect)
{
    const std::string stream = intMessages(7, 3);
    const size_t oneAndAHalf = intMessage(7, 1).size() * 3 / 2;
    auto proxy = std::make_unique<ChaosProxy>(listener.port(), resetAfter(oneAndAHalf));
    auto peer = connectPeer(proxy->port());
    ASSERT_TRUE(peer);
    for (int i = 1; i <= 3; ++i)
        sendKept(500 + i, i);
    frame();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(protocolOf(peer->receiveMessage()), 500 + i);

    ASSERT_TRUE(peer->send(stream));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    EXPECT_EQ(received(), "7=1 status4") << "the cut message is never delivered";
    EXPECT_EQ(disconnects(), 1);
    EXPECT_EQ(net->GetConnectState(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), -1);
    EXPECT_EQ(disconnects(), 1);

    // A new connection: the server had confirmed the first kept message, so the two after it go
    // again, with the sequence numbers they first had.
    forgetReceived();
    proxy = std::make_unique<ChaosProxy>(listener.port(), ChaosPlan{});
    auto second = connectPeer(proxy->port());
    ASSERT_TRUE(second);
    net->SendNetCaches(1);
    frame();
    for (int i = 2; i <= 3; ++i) {
        const std::string again = second->receiveMessage();
        EXPECT_EQ(protocolOf(again), 500 + i);
        EXPECT_EQ(sequenceOf(again), i);
    }
}

TEST_F(ChaosTest, AProxyThatRefusesEveryClientEndsEachAttemptWithOneLoss)
{
    ChaosProxy proxy(listener.port(), refusing());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_EQ(net->Connect("127.0.0.1", proxy.port()), 0);
        ASSERT_TRUE(framesUntil([&] { return disconnects() == attempt; }));
        EXPECT_EQ(net->GetConnectState(), -1);
        EXPECT_EQ(frame(), -1);
    }
    EXPECT_EQ(disconnects(), 3);
}

TEST_F(ChaosTest, BytesThatAreNoMessageEndTheConnectionAndLeaveTheClientWorking)
{
    const std::string good = intMessages(7, 4);
    const size_t afterTwo = intMessage(7, 1).size() * 2;
    const struct {
        const char* name;
        std::string inject;
        const char* seen;
    } cases[] = {
        // A length below the shortest message: nothing after it can be framed.
        {"a length of 3", std::string("\x00\x03\x01", 3), "7=1 7=2 status4"},
        {"a zero length", std::string("\x00\x00", 2), "7=1 7=2 status4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChaosProxy proxy(listener.port(), injecting(c.inject, afterTwo));
        auto peer = connectPeer(proxy.port());
        ASSERT_TRUE(peer);
        const int lost = disconnects();
        ASSERT_TRUE(peer->send(good));
        ASSERT_TRUE(framesUntil([&] { return receivedCount() == 3; }));
        EXPECT_EQ(received(), c.seen);
        EXPECT_EQ(disconnects(), lost + 1);
        forgetReceived();
    }
    // The client goes on: a clean connection works again.
    ChaosProxy clean(listener.port(), ChaosPlan{});
    auto peer = connectPeer(clean.port());
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->send(intMessage(8, 9)));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    EXPECT_EQ(received(), "8=9");
}

TEST_F(ChaosTest, AnOversizeLengthThatNeverCompletesDeliversNothingAndEndsWithTheLoss)
{
    ChaosProxy proxy(listener.port(), ChaosPlan{});
    auto peer = connectPeer(proxy.port());
    ASSERT_TRUE(peer);
    // The longest length the format allows, followed by far fewer bytes.
    std::string partial("\xff\xff\x00\x00\x07", 5);
    partial += std::string(100, '\x42');
    ASSERT_TRUE(peer->send(intMessage(7, 1) + partial));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(received(), "7=1") << "the incomplete message waits, undelivered";
    peer->close();
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    EXPECT_EQ(received(), "7=1 status4");
    EXPECT_EQ(disconnects(), 1);
}

TEST_F(ChaosTest, AFloodIsDeliveredInOrderAtThePumpsPace)
{
    ChaosProxy proxy(listener.port(), ChaosPlan{});
    auto peer = connectPeer(proxy.port());
    ASSERT_TRUE(peer);
    constexpr int kFlood = 1200;
    ASSERT_TRUE(peer->send(intMessages(7, kFlood)));
    int frames = 0;
    ASSERT_TRUE(framesUntil([&] {
        ++frames;
        return receivedCount() == kFlood;
    }));
    EXPECT_EQ(received(), expectedValues(7, kFlood));
    EXPECT_GT(frames, 1) << "the pump bounds what one frame dispatches";
    EXPECT_EQ(disconnects(), 0);
}
