#pragma once
// A loopback proxy between the client and the test's game server that misbehaves on purpose on
// the way to the client: it trickles, pauses, injects bytes, resets mid-message or refuses. The
// way to the server is forwarded as it comes. Every wait is bounded; the proxy ends with the test.

#include "support/LoopbackPeer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace nettest {

struct ChaosPlan {
    size_t pieceBytes = 0;   // bytes per write to the client; 0 forwards what arrives
    int pauseMs = 0;         // before each write to the client
    size_t resetAfter = 0;   // reset the client once this many server bytes were forwarded; 0 never
    std::string inject;      // written to the client once, after `injectAfter` server bytes
    size_t injectAfter = 0;
    bool refuse = false;     // accept and close every client at once
};

class ChaosProxy {
public:
    // Forwards each accepted client to 127.0.0.1:upstreamPort, one connection at a time.
    ChaosProxy(uint16_t upstreamPort, ChaosPlan plan);
    ~ChaosProxy();
    ChaosProxy(const ChaosProxy&) = delete;
    ChaosProxy& operator=(const ChaosProxy&) = delete;

    uint16_t port() const { return _listener.port(); }
    int connectionsSeen() const { return _connections; }

private:
    void serve();
    void relay(int client, int server);
    bool toClient(int client, const char* bytes, size_t size, size_t& forwarded);

    sockettest::LoopbackListener _listener;
    uint16_t _upstream;
    ChaosPlan _plan;
    std::atomic<bool> _stop{false};
    std::atomic<int> _connections{0};
    bool _injected = false;
    std::thread _thread;
};

} // namespace nettest
