/*
 * Runs a blocking, single-threaded HTTP responder over one listening socket. A successful listen
 * must come before serve, which polls that socket and passes one accepted client at a time to
 * handle. There the request line is parsed, ServerContent turns it into a Reply, and the encoded
 * bytes go out before the client is closed. Further clients wait in the kernel's queue meanwhile.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace versionserver {

namespace {

// Upper bound on one wait in serve, and so on how long an idle server takes to see the stop flag.
constexpr int kPollMs = 200;
constexpr size_t kMaxRequestHead = 16 * 1024;
constexpr int kClientTimeoutSeconds = 2;

struct RequestLine {
    std::string method;
    std::string target;
};

// The request's first line once its whole head has arrived; nothing for a silent, oversized or
// malformed request.
std::optional<RequestLine> readRequestLine(int client)
{
    std::string head;
    char buffer[2048];
    // A head may arrive in several pieces, so the blank line is searched for in everything
    // gathered so far, not just in the latest piece.
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Checked before each read, so a head can still grow to 16384 + 2048 = 18432 bytes.
        if (head.size() > kMaxRequestHead)
            return std::nullopt;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // Zero means the peer closed before finishing its head; negative covers errors and the
        // receive timeout set in handle.
        if (n <= 0)
            return std::nullopt;
        head.append(buffer, size_t(n));
    }
    const std::string line = head.substr(0, head.find("\r\n"));
    const size_t first = line.find(' ');
    // "GET /version HTTP/1.1" has spaces at 3 and 12, giving the method "GET" and the target
    // "/version". Without a second space there is no protocol part, and the request counts as
    // malformed.
    const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    return RequestLine{line.substr(0, first), line.substr(first + 1, second - first - 1)};
}

const char* reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Internal Server Error";
    }
}

void sendAll(int client, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the data, so the loop resumes at the first unsent byte.
        // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

std::string encode(const Reply& reply)
{
    return "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\nContent-Type: " +
           reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
           "\r\nConnection: close\r\n\r\n" + reply.body;
}

} // namespace

LoopbackServer::~LoopbackServer()
{
    if (m_listener >= 0)
        ::close(m_listener);
}

std::string LoopbackServer::listen(int port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return std::string("cannot open a socket: ") + std::strerror(errno);
    // Must be set before bind, so that a restart can reuse a port whose old connections are still
    // in TIME_WAIT.
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0)
        return "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    // With port 0 the kernel picks the port during bind, so the real number has to be read back.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return {};
}

void LoopbackServer::serve(const ServerContent& content, const volatile std::sig_atomic_t& stop)
{
    while (!stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        // A timeout gives 0 and a signal gives -1; both go back to the loop condition, where stop
        // is tested.
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        handle(client, content);
        ::close(client);
    }
}

void LoopbackServer::handle(int client, const ServerContent& content)
{
    // A client that goes quiet cannot hold the server.
    const timeval timeout{kClientTimeoutSeconds, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const auto request = readRequestLine(client);
    const Reply reply =
        request ? content.answer(request->method, request->target) : Reply{400, "text/plain", "bad request\n"};
    sendAll(client, encode(reply));
    // An unreadable request is logged with "-" for its method and target, beside the 400 it was
    // sent.
    std::printf("%s %s %d %zu\n", request ? request->method.c_str() : "-", request ? request->target.c_str() : "-",
                reply.status, reply.body.size());
    std::fflush(stdout);
}

} // namespace versionserver
