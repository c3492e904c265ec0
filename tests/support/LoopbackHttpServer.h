#pragma once
// A blocking HTTP/1.1 responder on 127.0.0.1 for the client tests: one thread, one request per
// connection, optionally over TLS.

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

struct Request {
    std::string method;
    std::string target;
    std::vector<std::string> headers;
    std::string body;

    bool hasHeader(const std::string& line) const;
};

// The raw bytes to answer; nullopt keeps the connection open and silent until the server stops.
using Handler = std::function<std::optional<std::string>(const Request&)>;

// A complete answer with Content-Length (or a chunked one when `chunked`) that closes the connection.
std::string answer(int code, const std::string& body, const std::vector<std::string>& headers = {}, bool chunked = false);

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
int unusedPort();

class LoopbackHttpServer {
public:
    // The server keeps no ownership of `tls`; it must outlive the server.
    explicit LoopbackHttpServer(Handler handler, SSL_CTX* tls = nullptr);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& target) const;
    std::vector<Request> requests() const;

private:
    void serve();
    void handle(int client);

    Handler _handler;
    SSL_CTX* _tls;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::vector<int> _held;
    std::vector<SSL*> _heldTls;
    std::thread _thread;
};

} // namespace loopback
