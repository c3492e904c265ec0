// The encoder against a plain reference written straight from the message layout (one byte at a
// time, no limits), on many random value sequences: the bytes must be the same, and the decoder
// must read every value back.

#include "CodecTestSupport.h"

#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

// Only the opening of a list. The values after it in a random sequence are not matched to its
// counts, since both encoders merely write the header.
struct ListStart {
    int fieldCount;
    int count;
};
using Value = std::variant<int64_t, std::string, ListStart>;

// Tags and value bytes are gathered apart because the message puts the whole tag run before the
// first value. message() works on a copy of the tags, so the end tag does not stay in the encoder.
class ReferenceEncoder {
public:
    void add(const Value& value)
    {
        if (const auto* number = std::get_if<int64_t>(&value))
            addInt(*number);
        else if (const auto* text = std::get_if<std::string>(&value))
            addString(*text);
        else
            addList(std::get<ListStart>(value));
    }
    std::string message(uint16_t protocol, uint8_t sequence) const
    {
        std::vector<uint8_t> tags = _tags;
        // Tag 15 ends the run, and a second 15 fills the last byte when the number of tags is odd,
        // as two tags share a byte. A single value 5 gives tags 1 and 15, the byte 1F; the values
        // 0 and 5 give 0, 1, 15 and 15, the bytes 01 FF.
        tags.push_back(15);
        if (tags.size() % 2 == 1)
            tags.push_back(15);
        std::string out;
        // The length covers the whole message including its own two bytes: 5 bytes of header, the
        // packed tags and the values. A message with the single value 5 has length 7.
        const size_t length = 5 + tags.size() / 2 + _values.size();
        out += char(length >> 8);
        out += char(length);
        out += char(sequence);
        out += char(protocol >> 8);
        out += char(protocol);
        for (size_t i = 0; i < tags.size(); i += 2)
            out += char(tags[i] << 4 | tags[i + 1]);
        return out + _values;
    }

private:
    // Writes the low width bytes, highest first: 258 in two bytes is 01 02. Width 0 writes
    // nothing, as the value zero needs.
    void bigEndian(uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            _values += char(value >> (8 * i));
    }
    void addInt(int64_t value)
    {
        const auto v = static_cast<uint64_t>(value);
        struct Form {
            uint8_t tag;
            int width;
        };
        // The preset form serves what no branch takes, 16777216 to 4294967295. The order matters:
        // large values go first, and negative ones share the one-byte form, so -1 is written as FF
        // and -256 as 00. The six-byte form keeps the low 48 bits, which cuts INT64_MAX to six
        // bytes of FF.
        Form form{4, 4};
        if (value == 0)
            form = {0, 0};
        else if (value >= (int64_t{1} << 32))
            form = {13, 6};
        else if (value < 0 || value <= 0xFF)
            form = {1, 1};
        else if (value <= 0xFFFF)
            form = {2, 2};
        else if (value <= 0xFFFFFF)
            form = {3, 3};
        _tags.push_back(form.tag);
        bigEndian(v, form.width);
    }
    void addString(const std::string& text)
    {
        if (text.empty()) {
            _tags.push_back(5);
            return;
        }
        // 255 characters still use tag 6 with the length byte FF; 256 use tag 7 with 01 00.
        const int width = text.size() <= 255 ? 1 : 2;
        _tags.push_back(width == 1 ? 6 : 7);
        bigEndian(text.size(), width);
        _values += text;
    }
    void addList(const ListStart& list)
    {
        // An empty list is its tag alone, and the field count is not written.
        if (list.count <= 0) {
            _tags.push_back(10);
            return;
        }
        _tags.push_back(11);
        // The element count comes before the field count: 2 elements of 3 fields give 00 02 03.
        bigEndian(static_cast<uint64_t>(list.count), 2);
        bigEndian(static_cast<uint64_t>(list.fieldCount), 1);
    }

    std::vector<uint8_t> _tags;
    std::string _values;
};

// Values of every form and at every width boundary, strings of every length class, some held
// inside the string object and some on the heap with spare capacity.
Value randomValue(std::mt19937_64& random)
{
    // Mostly pairs on either side of a change of width, such as 65535 and 65536, then the largest
    // 48-bit value and numbers that lose bits when encoded.
    static const int64_t kEdges[] = {0, 1, 255, 256, 65535, 65536, 16777215, 16777216, 4294967295LL,
                                     4294967296LL, 0xFFFFFFFFFFFFLL, INT64_MAX, -1, -256, INT64_MIN};
    switch (random() % 5) {
    case 0:
        return kEdges[random() % std::size(kEdges)];
    case 1:
        // The random shift spreads the values over all widths; unshifted draws would nearly always
        // need the six-byte form. A shift of 0 can leave the top bit set, which gives negative
        // numbers.
        return static_cast<int64_t>(random() >> (random() % 64));
    case 2: {
        static const size_t kLengths[] = {0, 1, 7, 15, 16, 17, 31, 255, 256, 700};
        std::string text(kLengths[random() % std::size(kLengths)], '\0');
        // Zero bytes may occur inside the text, so an encoder that stopped at a terminator would
        // differ from the reference.
        for (char& c : text)
            c = static_cast<char>(random());
        if (random() % 2)
            text.reserve(text.size() + random() % 64);
        return text;
    }
    case 3:
        return std::string(random() % 20, static_cast<char>('a' + random() % 26));
    default:
        // A count of 0 comes up in about a third of the lists and reaches the empty-list tag.
        return ListStart{static_cast<int>(random() % 4), static_cast<int>(random() % 3)};
    }
}

// Must treat the alternatives just as ReferenceEncoder::add does, or the two encoders would be
// given different input.
void push(MsgCoder& coder, const Value& value)
{
    if (const auto* number = std::get_if<int64_t>(&value))
        coder.PushInt(*number);
    else if (const auto* text = std::get_if<std::string>(&value))
        coder.PushString(*text);
    else
        coder.BeginList(std::get<ListStart>(value).fieldCount, std::get<ListStart>(value).count);
}

class MsgCoderReferenceTest : public ::testing::Test {
protected:
    // The next test starts with a new encoder, so pushed values and a refusal do not carry over.
    // The error handler, a member of the fixture, is removed after this.
    void TearDown() override { MsgCoder::DestroyInstance(); }
    codectest::ScriptMsgErrors errors;
};

} // namespace

TEST_F(MsgCoderReferenceTest, RandomSequencesGiveTheReferenceBytes)
{
    // The seed is fixed and the engine's output is set by the standard, so the round named in a
    // failure can be reproduced.
    std::mt19937_64 random(2026);
    MsgCoder& coder = *MsgCoder::GetInstance();
    for (int round = 0; round < 2000; ++round) {
        // Up to 40 values: tag runs that end inside and on the edge of the packer's words.
        const size_t count = random() % 41;
        std::vector<Value> values;
        ReferenceEncoder reference;
        coder.Reset();
        for (size_t i = 0; i < count; ++i) {
            values.push_back(randomValue(random));
            reference.add(values.back());
            push(coder, values.back());
        }
        const auto protocol = static_cast<uint16_t>(random());
        const auto sequence = static_cast<uint8_t>(random());
        ASSERT_EQ(codectest::toHex(codectest::encoded(protocol, sequence)),
                  codectest::toHex(reference.message(protocol, sequence)))
            << "round " << round << ", " << count << " values";
    }
    // No value may be refused on the way. The largest sequence, 40 strings of 700 bytes, comes to
    // 28106 bytes, well under the limit of 65535.
    EXPECT_TRUE(errors.texts().empty());
}

TEST_F(MsgCoderReferenceTest, TagRunsOfEveryLengthGiveTheReferenceBytes)
{
    MsgCoder& coder = *MsgCoder::GetInstance();
    for (int count = 0; count <= 100; ++count) {
        ReferenceEncoder reference;
        coder.Reset();
        for (int i = 0; i < count; ++i) {
            // The factor varies the tags along the run: 0 has tag 0, the values from 977 to 65459
            // have tag 2, and from 68 * 977 = 66436 on they have tag 3. A tag packed in the wrong
            // place therefore changes the bytes.
            const Value value = int64_t{i} * 977;
            reference.add(value);
            push(coder, value);
        }
        ASSERT_EQ(codectest::toHex(codectest::encoded(1, 0)), codectest::toHex(reference.message(1, 0)))
            << count << " tags";
    }
}

TEST_F(MsgCoderReferenceTest, DecoderReadsBackEveryValue)
{
    std::mt19937_64 random(7);
    MsgCoder& coder = *MsgCoder::GetInstance();
    for (int round = 0; round < 300; ++round) {
        coder.Reset();
        std::vector<Value> values;
        for (size_t i = random() % 30; i > 0; --i) {
            // Lists are left out: their elements would change how the values read back.
            Value value = randomValue(random);
            // Swapped for a short string rather than dropped, so the sequence keeps its drawn
            // length.
            if (std::holds_alternative<ListStart>(value))
                value = std::string("x");
            values.push_back(value);
            push(coder, value);
        }
        engine::RefPtr<MsgDecoder> decoder(new MsgDecoder());
        decoder->release();
        decoder->Decode(codectest::encoded(11015, 0));
        for (const Value& value : values) {
            if (const auto* number = std::get_if<int64_t>(&value)) {
                const auto v = static_cast<uint64_t>(*number);
                // Encoding loses bits, so the expectation is what survives: a negative number
                // returns as its low byte, -1 as 255, and a large one as its low 48 bits.
                const uint64_t expected = *number < 0 ? (v & 0xFF) : v & 0xFFFFFFFFFFFFULL;
                ASSERT_EQ(static_cast<uint64_t>(decoder->PopInt()), expected) << "round " << round;
            } else {
                const std::string& text = std::get<std::string>(value);
                // The decoder gives a string up to its first zero byte.
                ASSERT_EQ(decoder->PopString(), text.substr(0, text.find('\0'))) << "round " << round;
            }
        }
    }
    EXPECT_TRUE(errors.texts().empty());
}

TEST_F(MsgCoderReferenceTest, MessagesEndExactlyAtTheLimitWhereverTheTagRunStands)
{
    MsgCoder& coder = *MsgCoder::GetInstance();
    for (int zeros = 0; zeros <= 40; ++zeros) {
        // zeros tags, the string's tag and the end tag; the rest of 65535 is the string.
        const size_t tagBytes = static_cast<size_t>(zeros + 2 + 1) / 2;
        // Takes off the 5 header bytes, the tag bytes rounded up to a whole byte, and the string's
        // two-byte length. Without zeros there are two tags in one byte, which leaves 65527
        // characters; one zero adds a third tag and a second byte, which leaves 65526.
        const size_t longest = 65535 - 5 - tagBytes - 2;
        for (size_t extra = 0; extra <= 1; ++extra) {
            SCOPED_TRACE(std::to_string(zeros) + " zeros, " + std::to_string(extra) + " byte over");
            coder.Reset();
            for (int i = 0; i < zeros; ++i)
                coder.PushInt(0);
            coder.PushString(std::string(longest + extra, 's'));
            // Exactly 65535 bytes must pass and one more must be refused. The next round starts
            // with a message that fits, so Reset has to lift the refusal too.
            EXPECT_EQ(coder.IsRefused(), extra == 1);
            if (extra == 0) {
                EXPECT_EQ(codectest::encoded().size(), 65535u);
            }
        }
        errors.clear();
    }
}
