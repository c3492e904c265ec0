/*
 * Pins down the byte format that the encoder sends, by comparing its output with hex written out
 * by hand. Values are pushed into the shared MsgCoder, encoded() turns what it holds into a
 * message, and content() cuts off the header so that only tags and values are compared. Tags take
 * half a byte each and stand together before the value bytes, which follow in the same order. The
 * coder keeps its content and its refused state between pushes, so each new case within a test has
 * to begin with Reset. The last tests check the tag writer and the 64-bit byte swap on their own.
 */
#include "CodecTestSupport.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgHeadWriter.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

using codectest::encoded;
using codectest::hex;
using codectest::toHex;

namespace {

class MsgCoderTest : public ::testing::Test {
protected:
    void SetUp() override { coder->Reset(); }
    void TearDown() override { MsgCoder::DestroyInstance(); }

    // Tags and values of the held message, after the 5 header bytes.
    std::string content() { return encoded().substr(5); }

    // googletest builds a new fixture for each test, so the pointer is fetched again after the
    // previous TearDown destroyed the instance.
    MsgCoder* coder = MsgCoder::GetInstance();
    codectest::ScriptMsgErrors errors;
};

} // namespace

TEST_F(MsgCoderTest, EncodesTheWorkedExampleByteForByte)
{
    coder->PushInt(1);
    coder->PushInt(300);
    coder->PushString("ab");
    // 00 0D is the whole length, 13, with the header included; then come the sequence byte 00 and
    // protocol 2B 07, which is 43 * 256 + 7 = 11015. Tags 1, 2, 6 and the end tag F pack into 12
    // 6F, followed by 01, 01 2C (300) and the string as length 02 plus its two characters.
    EXPECT_EQ(toHex(encoded(11015, 0)), "00 0D 00 2B 07 12 6F 01 01 2C 02 61 62");
    EXPECT_EQ(toHex(encoded(11015, 7)), "00 0D 07 2B 07 12 6F 01 01 2C 02 61 62") << "ToBinary keeps the content";
}

TEST_F(MsgCoderTest, IntegersTakeTheSmallestWidth)
{
    struct Case {
        int64_t value;
        const char* content; // tag byte (with the end tag) and value bytes
    };
    // Most rows stand in pairs on either side of a width limit: 255 still fits one byte under tag
    // 1, while 256 needs 01 00 under tag 2. Tag D always carries six bytes, and zero is told by
    // its tag alone. Narrowing loses the sign for good: -300 ends in FE D4, so only D4 is sent,
    // which a reader takes for 212.
    const Case cases[] = {
        {0, "0F"},
        {1, "1F 01"},
        {255, "1F FF"},
        {256, "2F 01 00"},
        {65535, "2F FF FF"},
        {65536, "3F 01 00 00"},
        {16777215, "3F FF FF FF"},
        {16777216, "4F 01 00 00 00"},
        {4294967295, "4F FF FF FF FF"},
        {4294967296, "DF 00 01 00 00 00 00"},
        {0x123456789ABCLL, "DF 12 34 56 78 9A BC"},
        {0x7FFF123456789ABCLL, "DF 12 34 56 78 9A BC"}, // the top 16 bits have no room
        {-1, "1F FF"},                                    // negatives go as their lowest byte
        {-300, "1F D4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        coder->Reset();
        coder->PushInt(c.value);
        EXPECT_EQ(toHex(content()), c.content);
    }
}

TEST_F(MsgCoderTest, TagRunEndsInTheLastByteOrInAByteFF)
{
    coder->PushInt(0);
    coder->PushInt(0);
    coder->PushInt(0);
    EXPECT_EQ(toHex(content()), "00 0F") << "odd count: last tag shares its byte with the end";
    coder->Reset();
    coder->PushInt(0);
    coder->PushInt(0);
    EXPECT_EQ(toHex(content()), "00 FF") << "even count: a byte FF ends the run";
    coder->Reset();
    // With no values the end byte FF still goes out, so the shortest message is 5 + 1 = 6 bytes.
    EXPECT_EQ(toHex(encoded()), "00 06 00 2B 07 FF") << "no values";
}

TEST_F(MsgCoderTest, StringsTakeOneOrTwoLengthBytes)
{
    // An empty string has a tag of its own and no length byte; tag 6 has one length byte and tag 7
    // has two, high byte first.
    coder->PushString("");
    EXPECT_EQ(toHex(content()), "5F");

    coder->Reset();
    coder->PushString(std::string(255, 'a'));
    std::string bytes = content();
    EXPECT_EQ(toHex(bytes.substr(0, 2)), "6F FF");
    EXPECT_EQ(bytes.size(), 2u + 255u);

    coder->Reset();
    coder->PushString(std::string(256, 'b'));
    bytes = content();
    EXPECT_EQ(toHex(bytes.substr(0, 3)), "7F 01 00");
    EXPECT_EQ(bytes.substr(3), std::string(256, 'b'));
}

TEST_F(MsgCoderTest, ListsWriteCountAndFieldCountBeforeTheirElements)
{
    coder->BeginList(3, 0);
    EXPECT_EQ(toHex(content()), "AF");

    coder->Reset();
    coder->BeginList(3, 2);
    for (int i = 1; i <= 6; ++i)
        coder->PushInt(i);
    // Tag B, six tags 1 and the end make eight halves, hence four tag bytes. The element count 2
    // follows in two bytes and the field count 3 in one, then the 2 * 3 values.
    EXPECT_EQ(toHex(content()), "B1 11 11 1F 00 02 03 01 02 03 04 05 06");
}

TEST_F(MsgCoderTest, StreamsAreSentCompressed)
{
    const std::string plain(1000, 'x');
    engine::RefPtr<CStreamBuff> stream(CStreamBuff::createWithBytes(plain.data(), plain.size()));
    coder->PushStream(stream.get());
    const std::string bytes = content();
    ASSERT_EQ(bytes[0], char(0xCF));
    // The casts matter where char is signed: a length byte of 80 or above would otherwise turn
    // negative and spoil the sum.
    const size_t size = static_cast<unsigned char>(bytes[1]) << 8 | static_cast<unsigned char>(bytes[2]);
    ASSERT_EQ(bytes.size(), 3 + size);
    EXPECT_LT(size, plain.size());
    std::string back(plain.size(), '\0');
    uLongf backSize = back.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize,
                         reinterpret_cast<const Bytef*>(bytes.data() + 3), size), Z_OK);
    EXPECT_EQ(back, plain);
}

TEST_F(MsgCoderTest, StreamThatDoesNotCompressIsSentAsItIs)
{
    // Random bytes grow under compression past the scratch buffer, yet fit a message as they are.
    std::string plain(65520, '\0');
    // The fixed seed gives the same bytes in every run, so the outcome does not vary.
    std::mt19937 random(7);
    for (char& c : plain)
        c = static_cast<char>(random());
    engine::RefPtr<CStreamBuff> stream(CStreamBuff::createWithBytes(plain.data(), plain.size()));
    engine::LogCapture log;
    coder->PushStream(stream.get());
    EXPECT_EQ(errors.texts(), std::vector<std::string>{"MsgCoder Err1--MsgCoder::PushStream,CStreamBuff err!"});
    EXPECT_TRUE(log.contains("MsgCoder Err1--MsgCoder::PushStream, CStreamBuff err!"));
    const std::string bytes = content();
    EXPECT_EQ(toHex(bytes.substr(0, 3)), "CF FF F0");
    EXPECT_TRUE(bytes.substr(3) == plain);
    // The total is 65528, just under the 65535 that the length field can hold.
    EXPECT_EQ(encoded().size(), 5u + 1u + 2u + plain.size());
}

TEST_F(MsgCoderTest, ContentThatCannotBeExpressedIsRefusedUntilReset)
{
    struct Case {
        const char* name;
        void (*push)(MsgCoder&);
        const char* error;
    };
    const Case cases[] = {
        {"long string", [](MsgCoder& c) { c.PushString(std::string(65536, 's')); }, "MsgCoder Err10--"},
        {"long message",
         [](MsgCoder& c) {
             // Each push needs 250 characters and a length byte, so the limit is passed after
             // about 260 of the 300 pushes. The remaining ones must stay silent.
             for (int i = 0; i < 300; ++i)
                 c.PushString(std::string(250, 'm'));
         },
         "MsgCoder Err13--"},
        {"list count", [](MsgCoder& c) { c.BeginList(1, 65536); }, "MsgCoder Err11--"},
        {"field count", [](MsgCoder& c) { c.BeginList(256, 1); }, "MsgCoder Err11--"},
        {"no stream", [](MsgCoder& c) { c.PushStream(nullptr); }, "MsgCoder Err12--"},
        {"push after ToBinary",
         [](MsgCoder& c) {
             uint32_t length = 0;
             c.PushInt(1);
             c.ToBinary(1, 0, length);
             c.PushInt(2);
         },
         "MsgCoder Err14--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coder->Reset();
        errors.clear();
        engine::LogCapture log;
        c.push(*coder);
        // A further valid push must neither add a second report nor lift the refusal.
        coder->PushInt(5);
        const auto reported = errors.texts();
        ASSERT_EQ(reported.size(), 1u) << "reported once";
        EXPECT_EQ(reported[0].rfind(c.error, 0), 0u) << reported[0];
        EXPECT_TRUE(log.contains(reported[0]));
        EXPECT_TRUE(coder->IsRefused());
        // Starting from 99 shows that ToBinary itself sets the length to 0 when it refuses.
        uint32_t length = 99;
        EXPECT_EQ(coder->ToBinary(1, 0, length), nullptr);
        EXPECT_EQ(length, 0u);
    }
    coder->Reset();
    coder->PushInt(1);
    EXPECT_EQ(toHex(encoded()), "00 07 00 2B 07 1F 01");
}

TEST_F(MsgCoderTest, LongestMessageIsAcceptedOneByteMoreIsNot)
{
    // 5 header + 1 tag byte + 2 length bytes + 65527 string bytes = 65535
    coder->PushString(std::string(65527, 'x'));
    const std::string bytes = encoded();
    ASSERT_EQ(bytes.size(), 65535u);
    EXPECT_EQ(toHex(bytes.substr(0, 2)), "FF FF");

    coder->Reset();
    // One more character would make 65536 bytes, which two length bytes cannot express.
    coder->PushString(std::string(65528, 'x'));
    EXPECT_TRUE(coder->IsRefused());
}

TEST_F(MsgCoderTest, ANumberEndingTheLongestMessageKeepsItsBytes)
{
    // 5 header + 2 tag bytes + 2 length bytes + 65522 string bytes + 4 integer bytes = 65535
    coder->PushString(std::string(65522, 'x'));
    coder->PushInt(0x01020304);
    const std::string bytes = encoded();
    ASSERT_EQ(bytes.size(), 65535u);
    // Tags 7 and 4 fill the first byte, so the end needs the byte FF of its own. The integer's
    // last byte is then the very last one of the message.
    EXPECT_EQ(toHex(bytes.substr(5, 2)), "74 FF");
    EXPECT_EQ(toHex(bytes.substr(bytes.size() - 5)), "78 01 02 03 04");
}

TEST(MsgHeadWriter, PacksTwoTagsPerByteAndFinishesOnce)
{
    MsgHeadWriter head;
    head.Push(1);
    head.Push(2);
    head.Push(6);
    EXPECT_EQ(head.GetDataSize(), 2);
    EXPECT_EQ(toHex(head.GetData()), "12 6F");
    head.Push(3);
    EXPECT_EQ(toHex(head.GetData()), "12 6F") << "the run stays finished until Reset";
    head.Reset();
    EXPECT_FALSE(head.IsFinished());
    head.Push(0);
    head.Push(0);
    EXPECT_EQ(toHex(head.GetData()), "00 FF") << "zero bytes survive as bytes";
}

TEST(NetByteOrder, SwapsAllEightBytes)
{
    EXPECT_EQ(hl64ton(0x0102030405060708ULL), 0x0807060504030201ULL);
    EXPECT_EQ(ntohl64(hl64ton(0x1122334455667788ULL)), 0x1122334455667788ULL);
}
