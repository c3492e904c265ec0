// How many queued messages one frame dispatches: pacing, unbreakable runs and skippable ids.

#include "NetFixture.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

using PumpTest = NetFixture;

// One frame's setup and the number of messages it should dispatch.
struct PacingCase {
    int queued;
    int stepNum;
    bool unbreakable;
    int dispatched;
};

struct SkipCase {
    int skippable; // id 100, queued first
    int others;    // id 200, queued after them
    bool othersUnbreakable;
    const char* dispatched;
    size_t left;
};

} // namespace

TEST_F(PumpTest, OneFrameDispatchesWithinTheLimitAndStopsAfterAnOrdinaryMessage)
{
    // The unbreakable cases fit a limit of a fifth of the backlog, raised to at least 5 and then
    // capped by stepNum. With 12 queued, a fifth is 2, so 5 go out.
    const PacingCase cases[] = {
        {30, 5, false, 1}, // one ordinary message per frame
        {30, 5, true, 5},  // stepNum bounds a fifth of the backlog (6)
        {30, 10, true, 6}, // a fifth of the backlog
        {30, 3, true, 3},
        {12, 5, true, 5}, // never fewer than 5 ...
        {3, 5, true, 3},  // ... unless the queue runs out
    };
    // Each case takes a new id, because an id marked unbreakable in one case would otherwise
    // affect the next.
    uint16_t id = 1;
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.queued << " queued, stepNum " << c.stepNum << (c.unbreakable ? ", unbreakable" : ""));
        auto peer = connectPeer();
        ASSERT_TRUE(peer);
        net->setStepNum(c.stepNum);
        if (c.unbreakable)
            net->PushUnBreakMsg(id);
        peer->send(intMessages(id, c.queued));
        ASSERT_TRUE(queueUntil(static_cast<size_t>(c.queued)));
        frame();
        EXPECT_EQ(receivedCount(), c.dispatched);
        // The exact count also shows that connecting again drops what the case before left in the
        // queue.
        EXPECT_EQ(queuedCount(), static_cast<size_t>(c.queued - c.dispatched));
        forgetReceived();
        ++id;
    }
}

TEST_F(PumpTest, SkippableIdsAreDroppedOnlyWhileTheBacklogIsLongAndDoNotCount)
{
    // In the first case 20 are queued, ten are dropped and one is dispatched, which leaves 9. In
    // the last, ten are dropped and five dispatched, which leaves 5.
    const SkipCase cases[] = {
        {10, 10, false, "200=11", 9},                             // 20 queued: the ten 100s go
        {10, 0, false, "100=1", 9},                               // 10 queued: delivered
        {10, 10, true, "200=11 200=12 200=13 200=14 200=15", 5}, // drops leave the whole limit
    };
    net->PushSkipMsg(100);
    // Marking the same id twice must work like marking it once.
    net->PushSkipMsg(100);
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skippable << " skippable, " << c.others << " others");
        auto peer = connectPeer();
        ASSERT_TRUE(peer);
        if (c.othersUnbreakable)
            net->PushUnBreakMsg(200);
        // Values go on counting across both ids, so after ten skippable messages the first 200
        // carries 11.
        peer->send(intMessages(100, c.skippable) + intMessages(200, c.others, c.skippable + 1));
        ASSERT_TRUE(queueUntil(static_cast<size_t>(c.skippable + c.others)));
        frame();
        EXPECT_EQ(received(), c.dispatched);
        EXPECT_EQ(queuedCount(), c.left);
        forgetReceived();
    }
}

TEST_F(PumpTest, ABacklogDrainsFrameByFrameInArrivalOrder)
{
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    net->setSkipNum(1000);
    peer->send(intMessages(5, 30));
    ASSERT_TRUE(queueUntil(30));
    std::string expected;
    // Id 5 is not marked unbreakable, so each frame takes exactly one message and thirty frames
    // empty the queue.
    for (int i = 1; i <= 30; ++i) {
        frame();
        expected += (i > 1 ? " 5=" : "5=") + std::to_string(i);
    }
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(queuedCount(), 0u);
}

TEST_F(PumpTest, StatusMessagesCountLikeOrdinaryMessages)
{
    net->PushUnBreakMsg(7);
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    peer->send(intMessages(7, 2));
    // The close comes after two complete messages, which are still delivered, with the status
    // queued behind them.
    peer->close();
    ASSERT_TRUE(framesUntil([&] { return disconnects() == 1; }));
    EXPECT_EQ(received(), "7=1 7=2 status4") << "the status ends the run of unbreakable messages";
}
