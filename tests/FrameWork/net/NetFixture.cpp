/*
 * Runs the real network manager against a loopback listener and lets a client script record what
 * it delivers. The message helpers build and take apart whole messages, and ServerPeer reads them
 * at the far end of the connection. Nothing arrives by itself: a test has to step frames or poll
 * the queue, and both waits give up after a fixed time.
 */
#include "NetFixture.h"

#include "FrameWork/FW_Util/LogUtil.h"
#include "FrameWork/net/CGameSocket.h"
#include "FrameWork/net/MsgCoder.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"

#include <chrono>

namespace nettest {

namespace {

// Records every message and callback of the network manager in script globals.
const char* const kClientScript = R"(
net = CNetManager:Instance()
received = {}
disconnects = 0
async_results = {}
function on_message(decoder)
  local entry = { id = decoder:GetProtocal(), seq = decoder:GetNetIndex(), value = decoder:PopInt() }
  received[#received + 1] = entry
end
function on_disconnect() disconnects = disconnects + 1 end
function on_async(result) async_results[#async_results + 1] = result end
function summary()
  local words = {}
  for i, e in ipairs(received) do
    words[i] = e.id == 65535 and ('status' .. e.value) or (e.id .. '=' .. e.value)
  end
  return table.concat(words, ' ')
end
net:SetMsgCallBack(CLuaFunction:create(on_message))
net:SetDisConnectCallBack(CLuaFunction:create(on_disconnect))
net:SetAsyncConnLuaCallback(CLuaFunction:create(on_async))
)";

using Clock = std::chrono::steady_clock;
// The waits loop without sleeping, so this limit is what ends them when an expected event never
// comes.
constexpr auto kPatience = std::chrono::seconds(2);

} // namespace

std::string intMessage(uint16_t protocol, int64_t value, uint8_t sequence)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    // The encoder is shared, so building a message here discards anything a test has already
    // pushed into it.
    coder->Reset();
    coder->PushInt(value);
    uint32_t length = 0;
    const char* bytes = coder->ToBinary(protocol, sequence, length);
    return std::string(bytes, length);
}

std::string intMessages(uint16_t protocol, int n, int64_t first)
{
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += intMessage(protocol, first + i);
    return bytes;
}

int sequenceOf(const std::string& message) { return message.size() > 2 ? static_cast<unsigned char>(message[2]) : -1; }

int protocolOf(const std::string& message)
{
    if (message.size() < 5)
        return -1;
    // For 2B 07 this gives 43 << 8 | 7 = 11015.
    return static_cast<unsigned char>(message[3]) << 8 | static_cast<unsigned char>(message[4]);
}

std::string ServerPeer::receiveMessage(int timeoutMs)
{
    const std::string head = _peer.receive(2, timeoutMs);
    if (head.size() < 2)
        return {};
    const size_t size = static_cast<unsigned char>(head[0]) << 8 | static_cast<unsigned char>(head[1]);
    // The length counts its own two bytes, so 00 0D leaves 11 to read. A value below 2 would make
    // the unsigned subtraction wrap to a huge size.
    if (size < 2)
        return head;
    return head + _peer.receive(size - 2, timeoutMs);
}

void NetFixture::SetUp()
{
    ScriptFixture::SetUp();
    engine::FileUtils::getInstance().setWritablePath(writable.str());
    // A failure here leaves SetUp at once, with net still null, and googletest then skips the test
    // body.
    ASSERT_TRUE(listener.ok());
    run(kClientScript);
    net = CNetManager::Instance();
}

void NetFixture::TearDown()
{
    // The manager holds callbacks made from script functions, so it has to go before the script
    // fixture is torn down.
    CNetManager::purgeCNetManagerInstance();
    engine::AutoreleasePool::getInstance().clear();
    CLogUtil::purgeLogUtil();
    ScriptFixture::TearDown();
}

int NetFixture::frame()
{
    const int result = CNetManager::Instance()->ReceiveMsg();
    engine::AutoreleasePool::getInstance().clear();
    return result;
}

bool NetFixture::framesUntil(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + kPatience;
    // The condition is tested before the first frame, so one that already holds runs no frame at
    // all.
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        frame();
    }
    return true;
}

bool NetFixture::queueUntil(size_t count)
{
    CASNet& queues = CGameSocket::GetInstance()->GetNet();
    const auto deadline = Clock::now() + kPatience;
    while (queues.receivedCount() < count) {
        if (Clock::now() > deadline)
            return false;
        // Only the connection is polled here; ReceiveMsg is not called, so the script sees none of
        // these messages yet.
        queues.update();
    }
    return true;
}

size_t NetFixture::queuedCount() const { return CGameSocket::GetInstance()->GetNet().receivedCount(); }

std::unique_ptr<ServerPeer> NetFixture::connectPeer(uint16_t port)
{
    if (net->Connect("127.0.0.1", port) != 0)
        return nullptr;
    auto peer = std::make_unique<ServerPeer>(listener.accept());
    // Status 1 has to be the only thing recorded; any other or additional message makes the
    // connection count as failed, and callers get null.
    if (!peer->ok() || !framesUntil([&] { return receivedCount() > 0; }) || received() != "status1")
        return nullptr;
    forgetReceived();
    return peer;
}

std::string NetFixture::received()
{
    // The script's result passes through a global variable, which is then read back as text.
    run("summary_text = summary()");
    return global("summary_text");
}

} // namespace nettest
