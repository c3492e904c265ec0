// Connection states and their status messages against a loopback server.

#include "NetFixture.h"

#include "FrameWork/net/CGameSocket.h"
#include "FrameWork/net/MsgCoder.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {
using ConnectionTest = NetFixture;
}

TEST_F(ConnectionTest, ConnectsThenExchangesMessagesBothWays)
{
    EXPECT_EQ(net->GetConnectState(), -1);
    EXPECT_EQ(frame(), -1) << "nothing is polled while not connected";
    ASSERT_EQ(net->Connect("127.0.0.1", listener.port()), 0);
    // State 0 means connecting. It goes from -1 through 0 to 1, and the script gets status1 by the
    // time it is 1.
    EXPECT_EQ(net->GetConnectState(), 0);
    // Sent while connecting: written out once connected.
    MsgCoder::GetInstance()->Reset();
    MsgCoder::GetInstance()->PushString("hello");
    EXPECT_EQ(net->SendMsg(11015), 0);

    ServerPeer peer(listener.accept());
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    EXPECT_EQ(received(), "status1");
    EXPECT_EQ(net->GetConnectState(), 1);
    const std::string first = peer.receiveMessage();
    EXPECT_EQ(protocolOf(first), 11015);
    // The first message sent over the connection carries sequence 0.
    EXPECT_EQ(sequenceOf(first), 0);

    peer.send(intMessage(7, 42));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    EXPECT_EQ(received(), "status1 7=42");
    EXPECT_EQ(disconnects(), 0);
}

TEST_F(ConnectionTest, RefusedConnectionGivesStatusThreeAndOneDisconnectCall)
{
    sockettest::RefusingPort refusing;
    // Connect returns 0 because it only starts the attempt, so a refusal can't be seen in its
    // return value.
    ASSERT_EQ(net->Connect("127.0.0.1", refusing.port()), 0) << "the attempt starts; the refusal comes later";
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    EXPECT_EQ(received(), "status3");
    EXPECT_EQ(disconnects(), 1);
    EXPECT_EQ(net->GetConnectState(), -1);
    // Further frames must stay idle once the connection is lost, or the disconnect handler would
    // be called again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), -1);
    EXPECT_EQ(disconnects(), 1) << "called once, not once per frame";
}

TEST_F(ConnectionTest, PeerCloseGivesStatusFourAndOneDisconnectCall)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    peer->close();
    // connectPeer has already used up status1, so the first message counted here is the status of
    // the loss.
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    EXPECT_EQ(received(), "status4");
    EXPECT_EQ(disconnects(), 1);
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(disconnects(), 1);
}

TEST_F(ConnectionTest, DisConnetReportsNothingAndClosesAtOnce)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    peer->send(intMessage(7, 1));
    // Waits until the message has been read and queued but not yet dispatched, so that the checks
    // below can show DisConnet dropping it.
    ASSERT_TRUE(queueUntil(1));
    net->DisConnet();
    EXPECT_EQ(net->GetConnectState(), -1);
    EXPECT_TRUE(peer->seesEndOfStream()) << "closed without waiting for a poll";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), -1);
    EXPECT_EQ(receivedCount(), 0);
    EXPECT_EQ(disconnects(), 0);
}

TEST_F(ConnectionTest, MessagesSentWhileDownReturnMinusOneAndAreDiscardedAtTheNextConnect)
{
    MsgCoder::GetInstance()->Reset();
    MsgCoder::GetInstance()->PushInt(1);
    // The return value reports that there is no connection, yet the message still enters the send
    // queue, as the count of 1 shows.
    EXPECT_EQ(net->SendMsg(500), -1);
    EXPECT_EQ(CGameSocket::GetInstance()->GetNet().sendCount(), 1u) << "queued anyway";

    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    MsgCoder::GetInstance()->Reset();
    MsgCoder::GetInstance()->PushInt(2);
    EXPECT_EQ(net->SendMsg(501), 0);
    frame();
    // Message 501 is the first to reach the peer. Had 500 survived the connect, it would have been
    // read here instead.
    EXPECT_EQ(protocolOf(peer->receiveMessage()), 501) << "the message sent while down is gone";
}

TEST_F(ConnectionTest, ReconnectsAfterALostConnection)
{
    auto first = connectPeer();
    ASSERT_TRUE(first);
    first->close();
    ASSERT_TRUE(framesUntil([&] { return disconnects() == 1; }));
    // Clears status4 from the record, so that the count of 1 below means the new peer's message.
    forgetReceived();
    auto second = connectPeer();
    ASSERT_TRUE(second) << "a new attempt after the loss connects again";
    second->send(intMessage(8, 5));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    EXPECT_EQ(received(), "8=5");
}

TEST_F(ConnectionTest, AttemptsThatCannotStartReturnMinusOne)
{
    struct Case {
        const char* host;
        int port;
    };
    // Covers an empty host and ports outside 1 to 65535. Cut to 16 bits, 70000 would become the
    // valid port 4464, so the range has to be checked on the full number.
    for (const Case& c : {Case{"", 4000}, Case{"127.0.0.1", 0}, Case{"127.0.0.1", 70000}, Case{"127.0.0.1", -1}}) {
        EXPECT_EQ(net->Connect(c.host, c.port), -1) << c.host << ":" << c.port;
        EXPECT_EQ(net->GetConnectState(), -1);
    }
    // A failed start leaves nothing behind to poll or report, unlike a refused connection, which
    // gives a status and a disconnect call.
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(receivedCount(), 0);
    EXPECT_EQ(disconnects(), 0);
}
