// The script module `net`: the codec classes and the network manager as scripts see them.

#include "NetFixture.h"

#include "FrameWork/FW_FrameWork/ScriptFixture.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {
using NetScriptModuleTest = ScriptFixture;
using NetScriptFrameTest = NetFixture;
}

// The first two bytes, 0 and 13, give the size of the whole 13-byte message, and 43 and 7 make the
// protocol 43 * 256 + 7 = 11015. The tag bytes 18 and 111 are 0x12 and 0x6F, read as the nibbles
// 1, 2, 6, F: a one-byte int (1), a two-byte int (1 * 256 + 44 = 300) and a string with its length
// in front (2, then ab).
TEST_F(NetScriptModuleTest, ScriptsDecodeAWholeMessageAndReadItTwice)
{
    run(R"(
        local d = MsgDecoder:new()
        ok = d:Decode('\0\13\0\43\7\18\111\1\1\44\2ab')
        a, b, c = d:PopInt(), d:PopInt(), d:PopString()
        protocol, index = d:GetProtocal(), d:GetNetIndex()
        d:Reset()
        again = d:PopInt()
    )");
    EXPECT_TRUE(holds("ok == true and a == 1 and b == 300 and c == 'ab'"));
    EXPECT_TRUE(holds("protocol == 11015 and index == 0 and again == 1"));
}

TEST_F(NetScriptModuleTest, ScriptsReadListsAndStreamsAndPackTags)
{
    run(R"(
        -- a list of two elements (tag 11: count 2, fields 1) then 5 and 6; tags B 1 1 F
        local d = MsgDecoder:new()
        d:Decode('\0\13\0\0\1\177\31\0\2\1\5\6\0')
        count = d:PopArrayLength()
        first, second = d:PopInt(), d:PopInt()
        local d2 = MsgDecoder:new()
        d2:Decode('\0\13\0\0\1\177\31\0\2\1\5\6\0')
        skipped = d2:PopArray()
        after = d2:PopInt()

        local s = CStreamBuff:new()
        s:InitByCopyData(3, 'xyzw')
        stream = s:GetBuff() .. '/' .. s:GetSize()

        local w = MsgHeadWriter:new()
        w:Push(1) w:Push(2) w:Push(6)
        tags, size = w:GetData(), w:GetDataSize()
        w:Reset() w:Push(4)
        one = w:GetData()
        str = CStringBuff:new():GetData()
    )");
    EXPECT_TRUE(holds("count == 2 and first == 5 and second == 6"));
    // Only the count and field bytes are stepped over, so the next pop yields the first element,
    // 5.
    EXPECT_TRUE(holds("skipped == nil and after == 5")) << "PopArray only moves on";
    EXPECT_EQ(global("stream"), "xyz/3");
    // Tags 1, 2 and 6 with the closing F fill four nibbles, 0x12 0x6F, hence size 2. After Reset a
    // single 4 packs to 0x4F, which is 79.
    EXPECT_TRUE(holds("tags == '\\18\\111' and size == 2 and one == '\\79' and str == ''"));
}

TEST_F(NetScriptModuleTest, TheManagerAnswersWithTheBindingErrorTexts)
{
    // Called with a dot, the 5 lands where the manager object belongs, which is a different error
    // from a wrong argument count or type.
    EXPECT_EQ(errorOf("CNetManager.SendMsg(5)"), "#ferror in function 'lua_net_CNetManager_SendMsg'.");
    EXPECT_EQ(errorOf("CNetManager:Instance():SendMsg(1, true, 3)"),
              "CNetManager:SendMsg has wrong number of arguments: 3, was expecting 1 \n");
    EXPECT_EQ(errorOf("CNetManager:Instance():Connect({}, 1)"),
              "invalid arguments in function 'lua_net_CNetManager_Connect'");
    EXPECT_TRUE(holds("CNetManager:Instance():GetConnectState() == -1"));
    CNetManager::purgeCNetManagerInstance();
}

TEST_F(NetScriptFrameTest, ADecoderLivesPastItsFrameOnlyWhenTheScriptRetainsIt)
{
    run(R"(
        function on_message(decoder)
          if decoder:GetProtocal() == 7 then decoder:retain() kept = decoder else loose = decoder end
          received[#received + 1] = { id = decoder:GetProtocal(), value = decoder:PopInt() }
        end
        net:SetMsgCallBack(CLuaFunction:create(on_message))
    )");
    net->PushUnBreakMsg(7);
    auto peer = connectPeer();
    ASSERT_TRUE(peer);
    peer->send(intMessage(7, 70) + intMessage(8, 80));
    ASSERT_TRUE(framesUntil([&] { return receivedCount() == 2; }));
    // The callback has already popped the value, so the decoder must be rewound before 70 can be
    // read again.
    EXPECT_EQ(run("kept:Reset() return kept:PopInt()"), 70) << "retained: still readable frames later";
    EXPECT_EQ(errorOf("loose:PopInt()"), "invalid 'cobj' in function 'lua_net_MsgDecoder_PopInt'");
    run("kept:release() kept = nil");
}
