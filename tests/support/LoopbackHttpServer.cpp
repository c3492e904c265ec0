/*
 * Serves HTTP requests on one background thread, recording every parsed request and writing back
 * what the handler returns. The constructor binds and listens before it starts the thread, so the
 * port is known and accepts connections as soon as construction ends. The thread polls the
 * listener and takes connections one at a time through the optional TLS handshake, reading,
 * recording, the handler and the reply. The request list is shared with the test's thread under a
 * mutex. The held connections have no lock: the server thread alone touches them until the
 * destructor has joined it.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

namespace loopback {

namespace {

// Bounds each wait in serve, so an idle server notices the stop flag within about 20 ms.
constexpr int kPollMs = 20;

// Reads and writes through TLS when the connection has it.
struct Connection {
    int fd;
    SSL* tls;

    long read(char* buffer, size_t size) const
    {
        return tls ? SSL_read(tls, buffer, int(size)) : long(::recv(fd, buffer, size, 0));
    }
    // Loops because one send may take only part of the bytes. An error ends it silently: the
    // client has gone and nobody is left to tell.
    void writeAll(const std::string& bytes) const
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const long n = tls ? SSL_write(tls, bytes.data() + sent, int(bytes.size() - sent))
                               : long(::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }
};

// Port 0 lets the kernel pick a free port, which portOf then reads back. The caller owns the
// returned descriptor; a failed bind gives -1.
int boundLoopbackSocket(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Compares the 15 characters of the name and colon without regard to case; stoul skips the space
// after them, so "content-length: 12" gives 12. Without the header the result is 0 and no body is
// waited for.
size_t contentLength(const std::vector<std::string>& headers)
{
    for (const std::string& header : headers)
        if (strncasecmp(header.c_str(), "Content-Length:", 15) == 0)
            return std::stoul(header.substr(15));
    return 0;
}

// Head lines up to the blank line, then as many body bytes as Content-Length says.
std::optional<Request> readRequest(const Connection& connection)
{
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    // The whole buffer is searched after each read, so a blank line split between two reads is
    // still found. A close, error or time-out before it yields no request.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = connection.read(buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        data.append(buffer, size_t(n));
    }
    Request request;
    std::istringstream head(data.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream(line) >> request.method >> request.target;
    while (std::getline(head, line)) {
        // getline cuts at the line feed and leaves the carriage return, which would spoil the
        // comparison in hasHeader.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        request.headers.push_back(line);
    }
    // The read that completed the head may have brought body bytes too. With a Content-Length of
    // 10 and 6 bytes already here, the loop below waits for the other 4.
    request.body = data.substr(headEnd + 4);
    const size_t wanted = contentLength(request.headers);
    while (request.body.size() < wanted) {
        const long n = connection.read(buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        request.body.append(buffer, size_t(n));
    }
    return request;
}

const char* reasonOf(int code)
{
    switch (code) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

}

// Compares the whole line, name and value, ignoring case: "accept: A" matches "Accept: a", but
// "Accept:a" does not because the space counts.
bool Request::hasHeader(const std::string& line) const
{
    for (const std::string& header : headers)
        if (strcasecmp(header.c_str(), line.c_str()) == 0)
            return true;
    return false;
}

std::string answer(int code, const std::string& body, const std::vector<std::string>& headers, bool chunked)
{
    std::string out = "HTTP/1.1 " + std::to_string(code) + " " + reasonOf(code) + "\r\nConnection: close\r\n";
    for (const std::string& header : headers)
        out += header + "\r\n";
    if (!chunked)
        return out + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Chunk sizes are hexadecimal: a body of 26 bytes goes out as one chunk headed "1a", followed
    // by the zero chunk that ends the answer.
    std::ostringstream size;
    size << std::hex << body.size();
    out += "Transfer-Encoding: chunked\r\n\r\n";
    // An empty body must not write a chunk of its own, since a chunk of size 0 already marks the
    // end.
    if (!body.empty())
        out += size.str() + "\r\n" + body + "\r\n";
    return out + "0\r\n\r\n";
}

int unusedPort()
{
    const int fd = boundLoopbackSocket(0);
    const int port = portOf(fd);
    ::close(fd);
    return port;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, SSL_CTX* tls) : _handler(std::move(handler)), _tls(tls)
{
    _listener = boundLoopbackSocket(0);
    ::listen(_listener, 16);
    _port = portOf(_listener);
    // Started last, because serve uses the listener at once.
    _thread = std::thread(&LoopbackHttpServer::serve, this);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    _stopping.store(true);
    // The join must come before the held lists are read, as the thread appends to them. A
    // connection being handled is finished first.
    _thread.join();
    // Freeing the TLS object does not close a descriptor given by SSL_set_fd, so the sockets are
    // closed separately afterwards.
    for (SSL* tls : _heldTls)
        SSL_free(tls);
    for (const int fd : _held)
        ::close(fd);
    ::close(_listener);
}

std::string LoopbackHttpServer::url(const std::string& target) const
{
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + target;
}

std::vector<Request> LoopbackHttpServer::requests() const
{
    // Returns a copy made under the lock, so a test can look at it while the server goes on
    // recording.
    std::lock_guard lock(_mutex);
    return _requests;
}

void LoopbackHttpServer::serve()
{
    // TLS writes to a client that gave up would raise SIGPIPE; blocked here they fail with EPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!_stopping.load()) {
        pollfd waiting{_listener, POLLIN, 0};
        // A time-out (0) or a failed poll (negative) goes back to test the stop flag.
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept(_listener, nullptr, nullptr);
        if (client >= 0)
            handle(client);
    }
}

// Owns the client descriptor from here on: every path either closes it or moves it to the held
// list.
void LoopbackHttpServer::handle(int client)
{
    // Bounded reads: a client that goes quiet cannot hang the server.
    timeval timeout{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* tls = nullptr;
    if (_tls) {
        tls = SSL_new(_tls);
        SSL_set_fd(tls, client);
        if (SSL_accept(tls) != 1) {
            SSL_free(tls);
            ::close(client);
            return;
        }
    }
    const Connection connection{client, tls};
    const std::optional<Request> request = readRequest(connection);
    std::optional<std::string> reply;
    if (request) {
        {
            std::lock_guard lock(_mutex);
            // Recorded before the handler runs, so a client that has its answer finds its request
            // in requests(). The inner scope releases the lock first, which lets a handler call
            // requests() without a deadlock.
            _requests.push_back(*request);
        }
        reply = _handler(*request);
    }
    // Only a handler's nullopt holds the connection. A request that could not be read also leaves
    // the reply empty, but falls through and is closed.
    if (request && !reply) {
        if (tls)
            _heldTls.push_back(tls);
        _held.push_back(client);
        return;
    }
    if (reply)
        connection.writeAll(*reply);
    if (tls) {
        // Sends the TLS close notice, so the client sees an orderly end and not a truncated
        // stream.
        SSL_shutdown(tls);
        SSL_free(tls);
    }
    ::close(client);
}

} // namespace loopback
