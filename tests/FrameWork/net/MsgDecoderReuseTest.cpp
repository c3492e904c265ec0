// Decoders keep their storage from message to message (and pass it on to the decoders after
// them): whatever came before, a message reads exactly as it does in a brand-new decoder.

#include "CodecTestSupport.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using codectest::encoded;
using codectest::hex;

namespace {

std::string richMessage()
{
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    coder->PushString(std::string(300, 'r'));
    for (int64_t v : {7LL, 70000LL, 4294967296LL})
        coder->PushInt(v);
    auto* stream = new CStreamBuff();
    stream->AssignBytes(std::string(2000, 'z').data(), 2000); // more than a node keeps
    coder->PushStream(stream);
    stream->release();
    coder->BeginList(2, 2);
    coder->PushString("row1");
    coder->PushInt(1);
    coder->PushString(std::string(1500, 'w'));
    coder->PushInt(2);
    return encoded(3001, 9);
}

std::string shortMessage()
{
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    coder->PushInt(5);
    return encoded(3002);
}

std::string manyValues(int count)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    for (int i = 0; i < count; ++i)
        coder->PushInt(i);
    return encoded(3003);
}

// Every value popped as each kind in turn, rewinding between the passes, past the end included.
std::string transcript(MsgDecoder& decoder)
{
    std::string out = std::to_string(decoder.GetProtocal()) + "/" + std::to_string(decoder.GetNetIndex()) + ":";
    const size_t pops = decoder.GetNodeCount() + 2;
    for (int kind = 0; kind < 4; ++kind) {
        decoder.Reset();
        for (size_t i = 0; i < pops; ++i) {
            if (kind == 0)
                out += " i" + std::to_string(decoder.PopInt());
            else if (kind == 1)
                out += " s" + decoder.PopString();
            else if (kind == 2) {
                const CStreamBuff* stream = decoder.PopStream();
                out += stream ? " t" + std::string(stream->GetBuff(), size_t(stream->GetSize())) : " t-";
            } else
                out += " a" + std::to_string(decoder.PopArray());
        }
    }
    return out;
}

class MsgDecoderReuseTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MsgCoder::DestroyInstance();
        engine::AutoreleasePool::getInstance().clear();
    }

    // The transcript and the error texts of a message in a brand-new decoder.
    std::pair<std::string, std::vector<std::string>> fresh(const std::string& message)
    {
        errors.clear();
        engine::RefPtr<MsgDecoder> decoder(MsgDecoder::create());
        decoder->Decode(message.data(), message.size());
        return {transcript(*decoder), errors.texts()};
    }

    codectest::ScriptMsgErrors errors;
};

} // namespace

TEST_F(MsgDecoderReuseTest, AReusedDecoderReadsEveryMessageAsANewOneDoes)
{
    const std::string rich = richMessage();
    const std::vector<std::string> messages = {
        rich,
        shortMessage(),
        manyValues(400), // more nodes than a decoder keeps
        shortMessage(),
        rich.substr(0, rich.size() / 2), // cut short: the values that are there
        hex("00 08 00 00 01 12 34 05"),  // tags that never end
        rich,
        hex("00 05 00 00 02"), // no tags at all
        shortMessage(),
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    for (const std::string& message : messages)
        expected.push_back(fresh(message));

    engine::RefPtr<MsgDecoder> reused(MsgDecoder::create());
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message " << i);
        errors.clear();
        reused->Decode(messages[i].data(), messages[i].size());
        EXPECT_EQ(transcript(*reused), expected[i].first);
        EXPECT_EQ(errors.texts(), expected[i].second);
    }
}

TEST_F(MsgDecoderReuseTest, DecodersThatFollowOthersStartEmpty)
{
    const std::string rich = richMessage();
    const auto expected = fresh(shortMessage());
    for (int round = 0; round < 3; ++round) {
        {
            engine::RefPtr<MsgDecoder> before(MsgDecoder::create());
            before->Decode(rich.data(), rich.size());
        }
        engine::AutoreleasePool::getInstance().clear(); // the decoder above goes, its storage stays
        engine::RefPtr<MsgDecoder> after(MsgDecoder::create());
        EXPECT_EQ(after->GetNodeCount(), 0u);
        EXPECT_EQ(after->PopInt(), 0) << "nothing decoded yet";
        const std::string message = shortMessage();
        after->Decode(message.data(), message.size());
        errors.clear();
        EXPECT_EQ(transcript(*after), expected.first);
        EXPECT_EQ(errors.texts(), expected.second);
    }
}
