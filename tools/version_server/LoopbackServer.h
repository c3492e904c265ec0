#pragma once
// A small HTTP/1.1 server on 127.0.0.1: one request per connection, answered and closed.

#include "ServerContent.h"

#include <csignal>
#include <string>

namespace versionserver {

class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port); the reason when it cannot, else empty.
    std::string listen(int port);
    int port() const { return m_port; }
    // Answers requests until stop is set (from a signal handler).
    void serve(const ServerContent& content, const volatile std::sig_atomic_t& stop);

private:
    void handle(int client, const ServerContent& content);

    int m_listener = -1;
    int m_port = 0;
};

} // namespace versionserver
