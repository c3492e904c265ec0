// The message FIFO of the connection: arrival order through growth and wrap-around, and buffers
// that circulate between the queue and its users instead of being allocated per message.

#include "FrameWork/net/NetMsgQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

std::string messageBytes(int n) { return "m" + std::to_string(n) + std::string(size_t(n % 7), '.'); }

std::string textOf(const SNetMsg& message) { return std::string(message.bytes.get(), size_t(message.length)); }

} // namespace

TEST(NetMsgQueueTest, MessagesComeOutInArrivalOrderThroughGrowthAndWrapAround)
{
    NetMsgQueue queue;
    int pushed = 0;
    int popped = 0;
    SNetMsg out;
    // Runs of pushes longer than the pops, so the ring grows while its oldest entry is mid-way.
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 5 + round * 7; ++i) {
            const std::string bytes = messageBytes(pushed++);
            queue.push(bytes.data(), int32_t(bytes.size()));
        }
        for (int i = 0; i < 3 + round * 4; ++i) {
            ASSERT_TRUE(queue.pop(out));
            EXPECT_EQ(textOf(out), messageBytes(popped++));
        }
        EXPECT_EQ(queue.size(), size_t(pushed - popped));
    }
    while (queue.pop(out))
        EXPECT_EQ(textOf(out), messageBytes(popped++));
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(queue.empty());
}

TEST(NetMsgQueueTest, ASteadyFlowReusesTheSameBuffers)
{
    NetMsgQueue queue;
    SNetMsg taking(64);  // the framing side's message being filled
    SNetMsg received;    // the pump's message being dispatched
    std::set<const char*> seen;
    auto cycle = [&](int n, bool record) {
        for (int i = 0; i < n; ++i) {
            std::memset(taking.resize(48), 'a' + i, 48);
            queue.push(taking);
        }
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(queue.pop(received));
            EXPECT_EQ(received.length, 48);
            EXPECT_EQ(received.bytes[0], char('a' + i));
            if (record)
                seen.insert(received.bytes.get());
            else
                EXPECT_TRUE(seen.count(received.bytes.get())) << "a buffer made after the warm-up";
        }
    };
    // Once every slot of the ring has been used, the buffers only change hands.
    for (int frame = 0; frame < 8; ++frame)
        cycle(5, true);
    for (int frame = 0; frame < 20; ++frame)
        cycle(5, false);
}

TEST(NetMsgQueueTest, CopiesReuseTheSlotsAndClearEmptiesTheQueue)
{
    NetMsgQueue queue;
    queue.push("abc", 3);
    queue.push("defgh", 5);
    EXPECT_EQ(textOf(queue.front()), "abc");
    queue.popFront();
    EXPECT_EQ(textOf(queue.front()), "defgh");
    queue.clear();
    EXPECT_TRUE(queue.empty());
    SNetMsg out;
    EXPECT_FALSE(queue.pop(out));
    queue.push("x", 1);
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(textOf(out), "x");
}

TEST(NetMsgQueueTest, AMessageKeepsItsBufferWhenItShrinksAndGrowsOnlyBeyondIt)
{
    SNetMsg message(100);
    const char* buffer = message.bytes.get();
    message.assign("short", 5);
    EXPECT_EQ(message.bytes.get(), buffer);
    EXPECT_EQ(textOf(message), "short");
    EXPECT_EQ(message.capacity(), 100);
    message.resize(200);
    EXPECT_EQ(message.length, 200);
    EXPECT_GE(message.capacity(), 200);

    SNetMsg moved(std::move(message));
    EXPECT_EQ(message.length, 0);
    EXPECT_EQ(message.capacity(), 0) << "a moved-from message owns nothing";
    message.assign("again", 5);
    EXPECT_EQ(textOf(message), "again");
}
