#pragma once
// Loopback listeners and peers for the network tests: plain blocking POSIX sockets with bounded
// waits, so a failing test ends instead of hanging.

#include <cstdint>
#include <string>
#include <vector>

namespace sockettest {

// A TCP listener on a loopback address ("127.0.0.1" or "::1") and a free port.
class LoopbackListener {
public:
    explicit LoopbackListener(const char* address = "127.0.0.1", int backlog = 8);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool ok() const { return _fd >= 0; }
    uint16_t port() const { return _port; }
    // The next connection, or -1 when none arrives within timeoutMs.
    int accept(int timeoutMs = 2000);

private:
    int _fd = -1;
    uint16_t _port = 0;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening, held while alive.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    uint16_t port() const { return _port; }

private:
    int _fd = -1;
    uint16_t _port = 0;
};

// The server end of one accepted connection.
class Peer {
public:
    explicit Peer(int fd) : _fd(fd) {}
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ok() const { return _fd >= 0; }
    bool send(const std::string& bytes);
    // Exactly n bytes, or what came before timeoutMs passed or the connection ended.
    std::string receive(size_t n, int timeoutMs = 2000);
    // True when the client closed its end within timeoutMs.
    bool seesEndOfStream(int timeoutMs = 2000);
    void close();
    // Closes with a reset instead of an orderly shutdown.
    void reset();

private:
    int _fd = -1;
};

// Connections that fill the accept queue of a listener that never accepts, so the next connect
// to it cannot complete. False when the queue did not fill within a few attempts.
class BacklogFiller {
public:
    explicit BacklogFiller(uint16_t port);
    ~BacklogFiller();
    bool full() const { return _full; }

private:
    std::vector<int> _fds;
    bool _full = false;
};

} // namespace sockettest
