// Cutting the byte stream into messages by their 2-byte length.

#include "NetFixture.h"

#include "FrameWork/net/CGameSocket.h"
#include "FrameWork/net/GameInternalSocket.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

using FramingTest = NetFixture;

// 12 bytes: protocol 4660, one 48-bit integer 65538.
const std::string kTwelveBytes("\x00\x0C\x00\x12\x34\xDF\x00\x00\x00\x01\x00\x02", 12);

// Counts bytes that were read but not yet cut into messages. It gives 0 when there is no socket,
// so it can be polled at any time.
size_t bytesWaitingInSocket()
{
    GameInternalSocket* socket = CGameSocket::GetInstance()->GetNet().getSocket();
    return socket ? socket->GetInput().GetLength() : 0;
}

// Keeps the strings of one message id, read natively before the script sees the message.
class StringCollector : public CCallBack::Handler {
public:
    // Only a reference is kept, so the vector must live as long as messages can reach this
    // handler.
    explicit StringCollector(std::vector<std::string>& seen) : _seen(seen) {}
    void OnMessage(MsgDecoder* decoder) override { _seen.push_back(decoder->PopString()); }

private:
    std::vector<std::string>& _seen;
};

} // namespace

TEST_F(FramingTest, OneByteThenTheRestMakeOneTwelveByteMessage)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    // One byte is only half of the length field, so it has to wait in the input until the rest
    // arrives.
    peer->send(kTwelveBytes.substr(0, 1));
    ASSERT_TRUE(framesUntil([] { return bytesWaitingInSocket() == 1; }));
    EXPECT_EQ(receivedCount(), 0);
    peer->send(kTwelveBytes.substr(1));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 1; }));
    // The length 12 counts the whole message, its own two bytes included. The protocol bytes 12 34
    // in hex are 4660, and the six value bytes make 65536 + 2.
    EXPECT_EQ(received(), "4660=65538");
    EXPECT_EQ(queuedCount(), 0u);
}

TEST_F(FramingTest, AMessageArrivingByteByByteIsTakenWhole)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    const std::string bytes = kTwelveBytes + intMessage(7, 300);
    for (char byte : bytes) {
        peer->send(std::string(1, byte));
        // Running frames after each byte gives the reader the chance to see every incomplete
        // state, including the border between the two messages.
        for (int i = 0; i < 3; ++i)
            frame();
    }
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    EXPECT_EQ(received(), "4660=65538 7=300");
}

TEST_F(FramingTest, TwoMessagesInOneReadAreBothQueuedInOrder)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    peer->send(intMessage(7, 1) + intMessage(8, 2));
    ASSERT_TRUE(queueUntil(2));
    frame();
    EXPECT_EQ(received(), "7=1") << "one ordinary message per frame";
    frame();
    EXPECT_EQ(received(), "7=1 8=2");
}

TEST_F(FramingTest, TheLongestMessageArrivesInPieces)
{
    std::vector<std::string> strings;
    net->SetHandler(30, std::make_unique<StringCollector>(strings));
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    // The text leaves 8 bytes for the header and the string's own overhead: 65527 + 8 is 65535,
    // the largest length two bytes can hold.
    coder->PushString(std::string(65527, 'w'));
    uint32_t length = 0;
    const char* bytes = coder->ToBinary(30, 0, length);
    ASSERT_EQ(length, 65535u);
    // Copied with its length, because the message contains zero bytes that would end a plain C
    // string.
    const std::string message(bytes, length);
    peer->send(message + intMessage(31, 9));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0], std::string(65527, 'w'));
    EXPECT_EQ(received(), "30=0 31=9") << "the script reads the rewound message (a string, so 0) and the next";
}

TEST_F(FramingTest, ALengthBelowFiveEndsTheConnectionWithStatusFour)
{
    // The header alone takes five bytes, so a length of 0, 1 or 4 can't be a message, and the
    // stream has no known place to go on from.
    for (const char* length : {"\x00\x00", "\x00\x01", "\x00\x04"}) {
        SCOPED_TRACE(static_cast<int>(length[1]));
        forgetReceived();
        run("disconnects = 0");
        net->PushUnBreakMsg(9);
        auto peer = connectPeer();
        ASSERT_TRUE(peer);
        // The bad length sits between two good messages. Its size is given as 2 because its first
        // byte is zero.
        peer->send(intMessage(9, 1) + std::string(length, 2) + "\x07\x07\x07" + intMessage(9, 2));
        ASSERT_TRUE(framesUntil([&] { return disconnects() == 1; }));
        EXPECT_EQ(received(), "9=1 status4") << "what came before stays; nothing after is read";
        EXPECT_EQ(net->GetConnectState(), -1);
        EXPECT_TRUE(peer->seesEndOfStream());
        EXPECT_EQ(frame(), -1);
    }
}

TEST_F(FramingTest, ValuesRunningPastTheirMessageAreNeverReadFromTheNext)
{
    net->PushUnBreakMsg(9);
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    // Each length matches the bytes really sent, but the value inside claims more. A good message
    // follows each one, so reading too far would spoil the 77.
    const std::string cut[] = {
        std::string("\x00\x06\x00\x00\x09\x4F", 6),         // a 4-byte integer with no bytes
        std::string("\x00\x07\x00\x00\x09\x11\x01", 7),     // tags with no end tag
        std::string("\x00\x08\x00\x00\x09\x6F\x09\x41", 8), // a 9-byte string with one byte
    };
    for (const std::string& message : cut)
        peer->send(message + intMessage(10, 77));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 6; }));
    EXPECT_EQ(received(), "9=0 10=77 9=0 10=77 9=0 10=77") << "each cut message ends where its length says";
}
