// Messages per second through the whole per-frame pump on loopback: the socket read, framing,
// queues, decoding and the script message handler, against a raw read of the same bytes. A game
// frame has 33 ms (1/30 s): BM_PumpFrame's time is what one frame's pump takes of it, and
// allocs_per_frame its heap allocations (none in the steady state). Without traffic the pump's
// frame is its 1 ms poll, against a bare poll of the same socket with the same time-out.

#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/net/CNetManager.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchStage.h"
#include "bindings/ScriptModules.h"
#include "engine/base/Ref.h"
#include "engine/script/LuaEngine.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kProtocol = 3001;

// A loopback listener and the server end of the one connection made to it.
class LoopbackServer {
public:
    LoopbackServer()
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(_listener, 4);
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~LoopbackServer()
    {
        if (_peer >= 0)
            ::close(_peer);
        ::close(_listener);
    }
    uint16_t port() const { return _port; }
    bool accept()
    {
        pollfd p{_listener, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return false;
        _peer = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int on = 1;
        ::setsockopt(_peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return _peer >= 0;
    }
    void send(const std::string& bytes) const
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(_peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    int peer() const { return _peer; }

private:
    int _listener = -1;
    int _peer = -1;
    uint16_t _port = 0;
};

// The game's script side: a message handler that reads every value, as a game script does.
class ConnectedPump {
public:
    ConnectedPump()
    {
        engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
        registerScriptModules(stack->getLuaState());
        CLuaErrorUtil::instance()->init();
        stack->executeString(R"(
            handled = 0
            local function on_message(d)
              local id, x, y, name = d:PopInt(), d:PopInt(), d:PopInt(), d:PopString()
              handled = handled + 1
            end
            CNetManager:Instance():SetMsgCallBack(CLuaFunction:create(on_message))
        )");
        net = CNetManager::Instance();
        net->logOpen(0);
        net->PushUnBreakMsg(kProtocol);
        connected = net->Connect("127.0.0.1", server.port()) == 0 && server.accept() && frameUntilConnected();
    }
    ~ConnectedPump()
    {
        CNetManager::purgeCNetManagerInstance();
        engine::AutoreleasePool::getInstance().clear();
        engine::LuaEngine::destroyInstance();
    }

    void frame()
    {
        net->ReceiveMsg();
        engine::AutoreleasePool::getInstance().clear();
    }

    LoopbackServer server;
    CNetManager* net = nullptr;
    bool connected = false;

private:
    bool frameUntilConnected()
    {
        for (int i = 0; i < 2000 && net->GetConnectState() != 1; ++i)
            frame();
        return net->GetConnectState() == 1;
    }
};

void reportAllocations(benchmark::State& state, uint64_t allocations)
{
    state.counters["allocs_per_frame"] = double(allocations) / double(std::max<int64_t>(state.iterations(), 1));
}

// Each frame the server sends `limit` messages and the pump dispatches `limit`, with a standing
// backlog that keeps the limit where stepNum puts it (5 is the default).
void BM_PumpFrame(benchmark::State& state)
{
    const int limit = static_cast<int>(state.range(0));
    ConnectedPump pump;
    if (!pump.connected) {
        state.SkipWithError("no loopback connection");
        return;
    }
    pump.net->setStepNum(limit);
    const int backlog = limit == 5 ? 0 : limit * 4; // a fifth of backlog + limit is the limit
    pump.server.send(benchstage::movementMessages(backlog, kProtocol));
    const std::string perFrame = benchstage::movementMessages(limit, kProtocol);
    // Warm: the queues, decoders and the script VM have met a frame like these before counting.
    for (int i = 0; i < 10; ++i) {
        pump.server.send(perFrame);
        pump.frame();
    }
    const uint64_t before = alloccount::allocations();
    for (auto _ : state) {
        pump.server.send(perFrame);
        pump.frame();
    }
    reportAllocations(state, alloccount::allocations() - before);
    state.SetItemsProcessed(state.iterations() * limit);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(perFrame.size()));
}
BENCHMARK(BM_PumpFrame)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A connected pump with nothing arriving: the frame is the 1 ms poll.
void BM_PumpIdleFrame(benchmark::State& state)
{
    ConnectedPump pump;
    if (!pump.connected) {
        state.SkipWithError("no loopback connection");
        return;
    }
    pump.frame();
    const uint64_t before = alloccount::allocations();
    for (auto _ : state)
        pump.frame();
    reportAllocations(state, alloccount::allocations() - before);
}
BENCHMARK(BM_PumpIdleFrame)->Unit(benchmark::kMicrosecond);

// A plain socket connected to the server, accepted there; -1 when either end fails.
int connectRaw(LoopbackServer& server)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && server.accept())
        return client;
    if (client >= 0)
        ::close(client);
    return -1;
}

// Its reference: a bare poll of a connected socket with nothing to read, with the same 1 ms wait.
void BM_RawIdlePoll(benchmark::State& state)
{
    LoopbackServer server;
    const int client = connectRaw(server);
    if (client < 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    for (auto _ : state) {
        pollfd p{client, POLLIN, 0};
        benchmark::DoNotOptimize(::poll(&p, 1, 1));
    }
    ::close(client);
}
BENCHMARK(BM_RawIdlePoll)->Unit(benchmark::kMicrosecond);

// The reference: the same bytes over loopback, read raw with no framing or dispatch.
void BM_RawLoopbackRead(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    LoopbackServer server;
    const int client = connectRaw(server);
    if (client < 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const std::string perFrame = benchstage::movementMessages(messages, kProtocol);
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        server.send(perFrame);
        for (size_t got = 0; got < perFrame.size();) {
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
    }
    ::close(client);
    state.SetItemsProcessed(state.iterations() * messages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(perFrame.size()));
}
BENCHMARK(BM_RawLoopbackRead)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
