/*
 * Exercises a byte queue that is filled at the back and read from the front. The tests cover reads
 * that ask for too much, reuse of the room freed at the front, and growth past the starting
 * capacity.
 */
#include "sockets/ByteBuffer.h"

#include <gtest/gtest.h>

#include <string>

using fwsockets::ByteBuffer;

TEST(ByteBuffer, ShortReadTakesNothing)
{
    ByteBuffer buffer(16);
    buffer.Append("abc", 3);
    char out[4] = {};
    EXPECT_FALSE(buffer.Read(out, 4));
    EXPECT_EQ(buffer.GetLength(), 3u);
    ASSERT_TRUE(buffer.Peek(out, 2));
    EXPECT_EQ(std::string(out, 2), "ab");
    ASSERT_TRUE(buffer.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(buffer.GetLength(), 0u);
}

TEST(ByteBuffer, KeepsOrderWhenRoomIsMadeAtTheEnd)
{
    ByteBuffer buffer(8);
    buffer.Append("012345", 6);
    buffer.Remove(4);
    // Two of the eight bytes are still held, so the space is 8 - 2 = 6: room freed at the front
    // counts too.
    EXPECT_EQ(buffer.GetSpace(), 6u);
    buffer.Append("6789ab", 6); // fits only after the held bytes move to the front
    EXPECT_EQ(buffer.GetCapacity(), 8u);
    EXPECT_EQ(std::string(buffer.Data(), buffer.GetLength()), "456789ab");
    EXPECT_EQ(buffer.GetSpace(), 0u);
}

TEST(ByteBuffer, AppendGrowsBeyondTheCapacity)
{
    ByteBuffer buffer(4);
    const std::string bytes(1000, 'x');
    buffer.Append(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.GetLength(), 1000u);
    EXPECT_GE(buffer.GetCapacity(), 1000u);
    EXPECT_EQ(std::string(buffer.Data(), buffer.GetLength()), bytes);
}
