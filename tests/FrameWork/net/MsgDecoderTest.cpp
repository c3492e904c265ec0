/*
 * Feeds the decoder hand-written hex and real encoder output, and checks the values, the position
 * and the error reports that come back. Decode makes a node for each tag, the end included, and
 * the Pop methods walk through these nodes in order. Popping the wrong kind reports an error and
 * moves on, while popping past the last node reports it as lost and stays there. Cut or malformed
 * messages must give zero or empty values and never bytes from beyond the message. The errors
 * member collects the reports sent to the script, and LogCapture the logged ones.
 */
#include "CodecTestSupport.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

using codectest::encoded;
using codectest::hex;
using namespace std::string_literals;

namespace {

const std::string kExample = hex("00 0D 00 2B 07 12 6F 01 01 2C 02 61 62"); // 1, 300, "ab"

class MsgDecoderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MsgCoder::DestroyInstance();
        // Popped streams belong to the autorelease pool, so without this they would live on into
        // the next test. The decoder itself survives the clearing because its RefPtr holds a
        // reference of its own.
        engine::AutoreleasePool::getInstance().clear();
    }

    engine::RefPtr<MsgDecoder> decoder{MsgDecoder::create()};
    codectest::ScriptMsgErrors errors;
};

} // namespace

TEST_F(MsgDecoderTest, ReadsTheWorkedExample)
{
    ASSERT_TRUE(decoder->Decode(kExample));
    EXPECT_EQ(decoder->GetProtocal(), 11015);
    EXPECT_EQ(decoder->GetNetIndex(), 0);
    EXPECT_EQ(decoder->GetNodeCount(), 4u) << "three values and the end";
    EXPECT_EQ(decoder->PopInt(), 1);
    EXPECT_EQ(decoder->PopInt(), 300);
    EXPECT_EQ(decoder->PopString(), "ab");
    decoder->Reset();
    EXPECT_EQ(decoder->PopInt(), 1) << "Reset rewinds to the first value";
}

TEST_F(MsgDecoderTest, ReadsBackEveryKindTheEncoderWrites)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    // The values cover each integer width; the last, 48 bits all set, is the largest that comes
    // back unchanged.
    const int64_t ints[] = {0, 255, 256, 65535, 65536, 16777216, 4294967295, 4294967296, 0xFFFFFFFFFFFFLL};
    for (int64_t v : ints)
        coder->PushInt(v);
    coder->PushString("");
    coder->PushString(std::string(300, 'q'));
    // The first row is 7 and "x"; the second is the nested list holding 9, followed by 8. A list
    // only announces its counts, so its elements are pushed and popped like any other values.
    coder->BeginList(2, 2);
    coder->PushInt(7);
    coder->PushString("x");
    coder->BeginList(0, 1); // a nested list in a row
    coder->PushInt(9);
    coder->PushInt(8);
    // With no elements the field count 5 is not sent, so only the empty-list tag goes out.
    coder->BeginList(5, 0);
    // The s suffix keeps all 10 bytes; a plain C string would end at the zero after "voice".
    const std::string plain = "voice\0data"s;
    coder->PushStream(CStreamBuff::createWithBytes(plain.data(), plain.size()));
    coder->PushInt(42);
    const std::string message = encoded(2001, 9);

    ASSERT_TRUE(decoder->Decode(message));
    EXPECT_EQ(decoder->GetProtocal(), 2001);
    EXPECT_EQ(decoder->GetNetIndex(), 9);
    for (int64_t v : ints)
        EXPECT_EQ(decoder->PopInt(), v);
    EXPECT_EQ(decoder->PopString(), "");
    EXPECT_EQ(decoder->PopString(), std::string(300, 'q'));
    // PopArray packs both counts into one number, here 0x00020002, whereas PopArrayLength returns
    // the element count alone.
    EXPECT_EQ(decoder->PopArray(), (2u << 16) | 2u);
    EXPECT_EQ(decoder->PopInt(), 7);
    EXPECT_EQ(decoder->PopString(), "x");
    EXPECT_EQ(decoder->PopArrayLength(), 1);
    EXPECT_EQ(decoder->PopInt(), 9);
    EXPECT_EQ(decoder->PopInt(), 8);
    EXPECT_EQ(decoder->PopArrayLength(), 0);
    CStreamBuff* stream = decoder->PopStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(stream->GetBuff(), stream->GetSize()), plain);
    EXPECT_TRUE(engine::AutoreleasePool::getInstance().contains(stream));
    EXPECT_EQ(decoder->PopInt(), 42);
}

TEST_F(MsgDecoderTest, EveryPopErrorIsReportedAndSaysWhere)
{
    // protocol 11015: int 1, string "ab", a stream that is not zlib data, an empty list, end
    const std::string message = hex("00 10 00 2B 07 16 CA F0 01 02 61 62 00 02 41 42");
    // Tags 1, 6, C, A and F take 16 CA F0, and the 0 after the end tag is not read as a tag. That
    // makes five nodes: a fifth pop meets the end node and gets a wrong-kind error, and only the
    // sixth is lost.
    struct Case {
        const char* pops;  // i int, s string, t stream, a array, n array length; in order
        const char* error; // the last pop's report
    };
    const Case cases[] = {
        {"s", "MsgCoder Err5--[11015]protocal not string at 1 pos"},
        {"i i", "MsgCoder Err3--[11015]protocal not int at 2 pos"},
        {"t", "MsgCoder Err8--[11015]protocal not stream at 1 pos"},
        {"a", "MsgCoder Err8--[11015]protocal not array at 1 pos"},
        {"n", "MsgCoder Err8--[11015]protocal not array at 1 pos"},
        {"i s t", "MsgCoder Err7--stream unzip failed"},
        {"i s t a i", "MsgCoder Err3--[11015]protocal not int at 5 pos"},
        {"i s t a i i", "MsgCoder Err2--[11015]protocal lost in 6 pos"},
        {"i s t a i s", "MsgCoder Err4--[11015]protocal lost in 6 pos"},
        {"i s t a i t", "MsgCoder Err6--[11015]protocal lost in 6 pos"},
        {"i s t a i a", "MsgCoder Err9--[11015]protocal lost in 6 pos"},
        {"i s t a i n", "MsgCoder Err9--[11015]protocal lost in 6 pos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pops);
        // Decoding again for each case puts the position back to the first value.
        ASSERT_TRUE(decoder->Decode(message));
        errors.clear();
        engine::LogCapture log;
        for (const char* p = c.pops; *p; ++p) {
            switch (*p) {
            case 'i': decoder->PopInt(); break;
            case 's': decoder->PopString(); break;
            case 't': decoder->PopStream(); break;
            case 'a': decoder->PopArray(); break;
            case 'n': decoder->PopArrayLength(); break;
            }
        }
        // Only the last report is compared, because the longer sequences also pass the stream and
        // so leave an Err7 on the way.
        EXPECT_EQ(errors.last(), c.error);
        EXPECT_TRUE(log.contains(c.error)) << "and logged";
    }
}

TEST_F(MsgDecoderTest, WrongKindAdvancesAndLostDoesNot)
{
    ASSERT_TRUE(decoder->Decode(kExample));
    EXPECT_EQ(decoder->PopString(), "") << "an integer stands first";
    EXPECT_EQ(errors.last(), "MsgCoder Err5--[11015]protocal not string at 1 pos");
    EXPECT_EQ(decoder->PopInt(), 300) << "the mismatch moved on";
    // A wrong kind gives a null stream, but a stream popped past the end is a real object holding
    // a single zero byte. Callers that test for null alone will not notice the second case.
    EXPECT_EQ(decoder->PopStream(), nullptr);
    EXPECT_EQ(decoder->PopInt(), 0) << "the end node is popped like a value";
    EXPECT_EQ(errors.last(), "MsgCoder Err3--[11015]protocal not int at 4 pos");
    errors.clear();
    EXPECT_EQ(decoder->PopInt(), 0);
    EXPECT_EQ(decoder->PopInt(), 0);
    EXPECT_EQ(errors.texts(), std::vector<std::string>(2, "MsgCoder Err2--[11015]protocal lost in 5 pos"))
        << "past the end it stays put";
    EXPECT_EQ(decoder->PopString(), "");
    EXPECT_EQ(decoder->PopArrayLength(), 0);
    CStreamBuff* lost = decoder->PopStream();
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetSize(), 1);
    EXPECT_EQ(lost->GetBuff()[0], 0);
}

TEST_F(MsgDecoderTest, IntegerPoppedWhereAStringStandsIsZeroAndTheNextPopMovesOn)
{
    ASSERT_TRUE(decoder->Decode(hex("00 0B 00 2B 07 61 F0 02 61 62 05"))); // "ab", 5
    EXPECT_EQ(decoder->PopInt(), 0);
    EXPECT_EQ(errors.texts(), std::vector<std::string>{"MsgCoder Err3--[11015]protocal not int at 1 pos"});
    // The failed pop skipped the string as a whole: the next one yields 5, not the string's length
    // byte 02.
    EXPECT_EQ(decoder->PopInt(), 5);
}

TEST_F(MsgDecoderTest, StreamThatIsNotZlibDataComesBackAsItIs)
{
    // This is the other half of the encoder's fallback, which sends a stream as it is when it does
    // not compress. The bytes arrive intact, but the failed unzip is still reported.
    ASSERT_TRUE(decoder->Decode(hex("00 0A 00 2B 07 CF 00 02 41 42")));
    CStreamBuff* stream = decoder->PopStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(stream->GetBuff(), stream->GetSize()), "AB");
    EXPECT_EQ(errors.texts(), std::vector<std::string>{"MsgCoder Err7--stream unzip failed"});
}

TEST_F(MsgDecoderTest, UnusedTagsReadAsZeroWithoutValueBytes)
{
    // tags 8, 9, 14, 1: only the last reads a byte
    ASSERT_TRUE(decoder->Decode(hex("00 09 00 00 01 89 E1 F0 2A")));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decoder->PopInt(), 0);
    EXPECT_EQ(decoder->PopInt(), 42);
}

TEST_F(MsgDecoderTest, MissingValueBytesReadAsZeroOrEmpty)
{
    struct Case {
        const char* message;
        const char* pops;
    };
    // A value cut short is dropped whole rather than read in part: 4F 01 02 gives 0, not 258, and
    // the string of 5 gives "" instead of "ab".
    const Case cases[] = {
        {"00 08 00 00 01 4F 01 02", "i"},       // a 4-byte integer with 2 bytes left
        {"00 08 00 00 01 DF 01 02", "i"},       // a 6-byte integer
        {"00 09 00 00 01 6F 05 61 62", "s"},    // a string of 5 with 2 bytes left
        {"00 07 00 00 01 7F 01", "s"},          // a 2-byte string length with 1 byte left
        {"00 08 00 00 01 CF FF FF", "t"},       // a stream of 65535 with nothing left
        {"00 07 00 00 01 BF 00", "a"},          // a list count cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(decoder->Decode(hex(c.message)));
        switch (c.pops[0]) {
        case 'i': EXPECT_EQ(decoder->PopInt(), 0); break;
        case 's': EXPECT_EQ(decoder->PopString(), ""); break;
        case 't': {
            CStreamBuff* stream = decoder->PopStream();
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(stream->GetSize(), 0);
            break;
        }
        case 'a': EXPECT_EQ(decoder->PopArray(), 0u); break;
        }
    }
}

TEST_F(MsgDecoderTest, NeverReadsPastTheMessage)
{
    struct Case {
        const char* message;
        size_t nodes;
    };
    // The node count is the number of tags plus one end node: 11 11 holds four tags, hence 5, and
    // a message with no tags still has 1.
    const Case cases[] = {
        {"00 07 00 00 01 11 11", 5},    // the tags run to the end: an end node is added
        {"00 06 00 00 01 44", 3},       // two integers without bytes
        {"00 05 00 00 01", 1},          // no tags at all
        {"00 08 00 00 01 6F 08 61", 2}, // a string longer than the message
    };
    // Bytes after each message hold values that must not be read.
    const std::string trailer = hex("01 02 03 04 05 06 07 08 09 0A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string message = hex(c.message);
        // Decode accepts more bytes than the length field names and must stop where that length
        // ends.
        ASSERT_TRUE(decoder->Decode(message + trailer));
        EXPECT_EQ(decoder->GetNodeCount(), c.nodes);
        // Stops short of the end node. The string in the last case also pops as 0, since it is the
        // wrong kind.
        for (size_t i = 0; i + 1 < c.nodes; ++i)
            EXPECT_EQ(decoder->PopInt(), 0);

        // An exactly sized heap copy, so the sanitizer build sees any read past the end.
        std::vector<char> exact(message.begin(), message.end());
        // A std::string keeps a zero behind its last character, which would hide a read one byte
        // too far; the vector has no such spare byte.
        EXPECT_TRUE(decoder->Decode(exact.data(), exact.size()));
        EXPECT_EQ(decoder->GetNodeCount(), c.nodes);
    }
}

TEST_F(MsgDecoderTest, MalformedLengthFieldsAreHandled)
{
    engine::LogCapture log;
    EXPECT_FALSE(decoder->Decode(hex("00 04 00 2B 07 1F 01")));
    EXPECT_EQ(decoder->GetNodeCount(), 0u) << "a length below 5 has no values";
    EXPECT_TRUE(log.contains("length 4 below 5"));
    EXPECT_EQ(decoder->PopInt(), 0);
    // The protocol number is still taken from the header, so the report can name it.
    EXPECT_EQ(errors.last(), "MsgCoder Err2--[11015]protocal lost in 1 pos");

    EXPECT_FALSE(decoder->Decode(hex("00 0D 00")));
    EXPECT_EQ(decoder->GetNodeCount(), 0u);

    // The length says 13 but only 10 bytes came: what is there is read.
    EXPECT_FALSE(decoder->Decode(kExample.substr(0, 10)));
    EXPECT_EQ(decoder->PopInt(), 1);
    EXPECT_EQ(decoder->PopInt(), 300);
    EXPECT_EQ(decoder->PopString(), "");
}

TEST_F(MsgDecoderTest, DecodingAgainStartsAfresh)
{
    ASSERT_TRUE(decoder->Decode(kExample));
    decoder->PopInt();
    ASSERT_TRUE(decoder->Decode(hex("00 07 01 00 05 1F 09")));
    EXPECT_EQ(decoder->GetProtocal(), 5);
    EXPECT_EQ(decoder->GetNetIndex(), 1);
    EXPECT_EQ(decoder->GetNodeCount(), 2u);
    // One value had been popped before, so reading 9 here shows that Decode rewinds as well.
    EXPECT_EQ(decoder->PopInt(), 9);
}

TEST(CStreamBuff, CopiesNoMoreThanItIsGiven)
{
    engine::RefPtr<CStreamBuff> stream(new CStreamBuff());
    // The new object starts with one reference and the RefPtr adds its own, so this release leaves
    // the RefPtr as the only owner.
    stream->release();
    stream->InitByCopyData(3, "abcdef");
    EXPECT_EQ(std::string(stream->GetBuff()), "abc");
    EXPECT_EQ(stream->GetSize(), 3);
    engine::LogCapture log;
    // The size is cut to what the source holds, and a negative size below becomes 0.
    stream->InitByCopyData(100, "xy");
    EXPECT_EQ(stream->GetSize(), 2);
    EXPECT_TRUE(log.contains("100 bytes asked, 2 given"));
    stream->InitByCopyData(-4, "xy");
    EXPECT_EQ(stream->GetSize(), 0);
    EXPECT_EQ(stream->GetBuff()[0], 0) << "always zero-terminated";
}
