#pragma once
// The network tests' world: the script API with a client script that records everything the
// network manager hands it, a loopback listener the manager connects to, and frame stepping.

#include "FrameWork/FW_FrameWork/ScriptFixture.h"
#include "FrameWork/net/CNetManager.h"
#include "support/LoopbackPeer.h"
#include "support/TempDir.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

// A whole message holding one integer (the shared encoder builds it).
std::string intMessage(uint16_t protocol, int64_t value, uint8_t sequence = 0);
// n messages of the protocol back to back, carrying the values first, first + 1, ...
std::string intMessages(uint16_t protocol, int n, int64_t first = 1);
// The sequence byte and the protocol of a whole message.
int sequenceOf(const std::string& message);
int protocolOf(const std::string& message);

// The server end of the game connection.
class ServerPeer {
public:
    explicit ServerPeer(int fd) : _peer(fd) {}
    bool ok() const { return _peer.ok(); }
    bool send(const std::string& bytes) { return _peer.send(bytes); }
    // The next whole message, or "" when none arrives in time.
    std::string receiveMessage(int timeoutMs = 2000);
    bool seesEndOfStream(int timeoutMs = 2000) { return _peer.seesEndOfStream(timeoutMs); }
    void close() { _peer.close(); }

private:
    sockettest::Peer _peer;
};

class NetFixture : public ScriptFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame as the game loop runs it: the pump, then the end-of-frame release of the
    // autoreleased objects. Returns what ReceiveMsg returned.
    int frame();
    // Frames until the condition holds; false after two seconds.
    bool framesUntil(const std::function<bool()>& condition);
    // Polls the connection without dispatching until count messages wait in the receive queue.
    bool queueUntil(size_t count);
    size_t queuedCount() const;

    // Connects the manager to the listener: the accepted peer, with status 1 already delivered
    // to the script (and the record emptied).
    std::unique_ptr<ServerPeer> connectPeer() { return connectPeer(listener.port()); }
    // The same through whatever forwards to the listener from `port` (a proxy).
    std::unique_ptr<ServerPeer> connectPeer(uint16_t port);

    // What the script received, one word per message: "status1", "7=42" (protocol = first integer).
    std::string received();
    int receivedCount() { return run("return #received"); }
    int disconnects() { return run("return disconnects"); }
    void forgetReceived() { run("received = {}"); }

    testsupport::TempDir writable;
    sockettest::LoopbackListener listener;
    CNetManager* net = nullptr;
};

} // namespace nettest
