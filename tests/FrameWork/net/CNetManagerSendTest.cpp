// Sending: sequence numbers of kept messages, the ring of kept messages and its replay, logging.

#include "NetFixture.h"

#include "FrameWork/FW_Util/LogUtil.h"
#include "FrameWork/net/MsgCoder.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace nettest;

namespace {

// replayed() reads until it meets kMarker, so the two ids must differ. The marker is sent without
// keeping it, which leaves the ring and the numbering as they were.
constexpr uint16_t kKept = 40;
constexpr uint16_t kMarker = 99;

class SendTest : public NetFixture {
protected:
    // The encoder is shared, so Reset comes first: without it, values pushed for an earlier
    // message would go out in front of this one.
    int sendInt(uint16_t id, int64_t value, bool keep)
    {
        MsgCoder::GetInstance()->Reset();
        MsgCoder::GetInstance()->PushInt(value);
        return net->SendMsg(id, keep);
    }

    // Resends after lastSeq, then a marker: the sequence numbers of what the server got before the
    // marker, each checked to be the very message first sent with it.
    std::string replayed(ServerPeer& peer, int lastSeq)
    {
        // The marker is queued behind the replay, so reading up to it consumes the whole replay
        // and leaves nothing in the stream for the next case.
        net->SendNetCaches(lastSeq);
        sendInt(kMarker, 1, false);
        frame();
        std::ostringstream seen;
        for (std::string message = peer.receiveMessage(); protocolOf(message) != kMarker;
             message = peer.receiveMessage()) {
            // An empty message ends the loop with a text that equals no expected list, instead of
            // waiting on for a marker that does not come.
            if (message.empty())
                return "(marker missing)";
            // The whole message is compared, not just its number, so a resend with the right
            // sequence but other content fails too.
            const auto first = firstSent.find(sequenceOf(message));
            if (first == firstSent.end() || first->second != message)
                return "(not the kept message " + std::to_string(sequenceOf(message)) + ")";
            seen << (seen.tellp() > 0 ? " " : "") << sequenceOf(message);
        }
        return seen.str();
    }

    // Kept sends of the values 1..n, remembering each message by its sequence number.
    void keep(int n)
    {
        for (int i = 1; i <= n; ++i) {
            // GetSequence and GetLastMessage describe the send just made, so both are read before
            // the next one. The copy takes an explicit length because a short message begins with
            // a zero byte, the high half of its length. Past 255 sends the numbers repeat and the
            // later message replaces the earlier in the map.
            sendInt(kKept, i, true);
            firstSent[net->GetSequence()] = std::string(net->GetLastMessage(), net->GetLastMessageLength());
        }
    }

    std::map<int, std::string> firstSent;
};

// lastSeq is the number the server confirmed. resent lists the numbers expected back, in order and
// parted by single spaces, as replayed() writes them.
struct ReplayCase {
    int lastSeq;
    const char* resent;
};

} // namespace

TEST_F(SendTest, KeptMessagesAreNumberedOneTo255AndWrapToOne)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    // Sent before the kept messages to show that an ordinary message takes no number: the first
    // kept one after it still gets 1.
    sendInt(kMarker, 0, false);
    for (int i = 1; i <= 256; ++i)
        EXPECT_EQ(sendInt(kKept, i, true), 0);
    frame();
    EXPECT_EQ(sequenceOf(peer->receiveMessage()), 0) << "an ordinary message has sequence 0";
    for (int i = 1; i <= 256; ++i) {
        const std::string message = peer->receiveMessage();
        // The 255th kept message has number 255 and the 256th has 1. Zero is skipped at the wrap
        // because it marks ordinary messages.
        ASSERT_EQ(sequenceOf(message), i <= 255 ? i : 1) << "kept message " << i;
    }
    EXPECT_EQ(net->GetSequence(), 1);
}

TEST_F(SendTest, SendNetCachesResendsWhatFollowsTheConfirmedNumber)
{
    keep(25); // sent while down: discarded from the send queue, kept in the ring
    // The ring holds 20 messages, so after 25 sends it has numbers 6 to 25. That makes 5 the
    // lowest confirmed number whose followers are all still there. After 3, messages 4 and 5 would
    // be gone, and nothing is resent rather than a run with a gap.
    EXPECT_EQ(net->GetNetCaches().GetCount(), 20);
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    const ReplayCase cases[] = {
        {20, "21 22 23 24 25"},
        {25, ""}, // the newest: nothing
        {3, ""},  // older than the ring
        {0, ""},
        {5, "6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25"},
    };
    for (const ReplayCase& c : cases)
        EXPECT_EQ(replayed(*peer, c.lastSeq), c.resent) << "after " << c.lastSeq;
}

TEST_F(SendTest, SendNetCachesFollowsTheNumbersAcrossTheWrap)
{
    // These take numbers 1 to 249, so the ten kept messages that follow straddle the wrap.
    for (int i = 0; i < 249; ++i)
        net->TestSendMsg(kKept); // numbers taken without sending or keeping
    net->CleanNetCaches();
    keep(10); // 250 to 255, then 1 to 4
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    // Numeric order is no guide here: 2 is smaller than 250 but newer, so after 2 only 3 and 4 may
    // follow. 249 is the number just before the oldest kept message and still brings back all ten.
    const ReplayCase cases[] = {
        {253, "254 255 1 2 3 4"},
        {2, "3 4"},
        {255, "1 2 3 4"},
        {249, "250 251 252 253 254 255 1 2 3 4"},
        {4, ""},
    };
    for (const ReplayCase& c : cases)
        EXPECT_EQ(replayed(*peer, c.lastSeq), c.resent) << "after " << c.lastSeq;
}

TEST_F(SendTest, AnEmptyRingResendsNothing)
{
    for (int i = 0; i < 4; ++i)
        net->TestSendMsg(kKept);
    keep(3); // 5 to 7: numbers 1 and 2 lie before the (emptied) oldest slot
    // firstSent still knows 5 to 7 after the cleaning, so a message resent from a cleared slot
    // would show up as its number and not pass as an empty result.
    net->CleanNetCaches();
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    for (int lastSeq : {1, 2, 200, 255})
        EXPECT_EQ(replayed(*peer, lastSeq), "") << "after " << lastSeq;
}

TEST_F(SendTest, RefusedContentIsNotSentAndTakesNoNumber)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    keep(2);
    MsgCoder::GetInstance()->Reset();
    // 70000 bytes cannot fit a message, whose two-byte length ends at 65535.
    MsgCoder::GetInstance()->PushString(std::string(70000, 's'));
    EXPECT_EQ(net->SendMsg(kKept, true), -1);
    // The refusal must come before a number is taken or a slot filled. Otherwise the server would
    // see a gap after 2, and a replay would include a message that was never sent.
    EXPECT_EQ(net->GetSequence(), 2);
    EXPECT_EQ(net->GetNetCaches().GetCount(), 2);
    sendInt(kMarker, 1, false);
    frame();
    EXPECT_EQ(sequenceOf(peer->receiveMessage()), 1);
    EXPECT_EQ(sequenceOf(peer->receiveMessage()), 2);
    EXPECT_EQ(protocolOf(peer->receiveMessage()), kMarker) << "nothing between the kept ones and the marker";
}

TEST_F(SendTest, TestSendMsgBuildsWithTheNextNumberWithoutSending)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    net->TestSendMsg(0);
    EXPECT_EQ(net->GetSequence(), 0) << "id 0 is ignored";
    // The pushed 5 must be the sole content, since the built bytes are compared whole with a
    // message of protocol 77, value 5 and sequence 1.
    MsgCoder::GetInstance()->Reset();
    MsgCoder::GetInstance()->PushInt(5);
    net->TestSendMsg(77);
    EXPECT_EQ(net->GetSequence(), 1);
    const std::string built(net->GetLastMessage(), net->GetLastMessageLength());
    EXPECT_EQ(built, intMessage(77, 5, 1));
    sendInt(kMarker, 1, false);
    frame();
    // The marker is the first thing the server gets, which shows that the message built before it
    // was not queued.
    EXPECT_EQ(protocolOf(peer->receiveMessage()), kMarker);
    EXPECT_EQ(net->GetNetCaches().GetCount(), 0);
}

TEST_F(SendTest, EachLogModeWritesItsLines)
{
    struct Case {
        int mode;
        bool engineLine;
        bool fileLine;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}, Case{3, false, true}}) {
        SCOPED_TRACE(c.mode);
        // Each mode starts without the previous mode's log file. Mode 1 writes both lines to it,
        // and mode 2 would then seem to have written them as well.
        CLogUtil::purgeLogUtil();
        std::filesystem::remove(writable.file("gameLog.txt"));
        engine::LogCapture log;
        net->logOpen(c.mode);
        sendInt(7, 1, false);
        net->processLog(12, "Custom");
        EXPECT_EQ(log.contains("======CNetManager:Send 7"), c.engineLine);
        EXPECT_EQ(log.contains("======CNetManager:Custom 12"), c.engineLine);
        const std::string file = testsupport::readWholeFile(writable.file("gameLog.txt"));
        EXPECT_EQ(file.find("  Send 7\n") != std::string::npos, c.fileLine) << file;
        EXPECT_EQ(file.find("  Custom 12\n") != std::string::npos, c.fileLine) << file;
    }
}
