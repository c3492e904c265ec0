/*
 * Gives network tests the server side of a connection in different states: listening, refusing,
 * exchanging bytes, resetting or with a full accept queue. Binding goes through one helper that
 * lets the kernel choose the port and reports it back. Waits use poll with a time-out before the
 * blocking call. LoopbackListener::accept hands over a bare descriptor, which a Peer can then own
 * and close.
 */
#include "support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace sockettest {

namespace {

// Poll also returns 1 for a hang-up or an error, so the call that follows the wait is the one to
// report it. A time-out or a failed poll gives false.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

int bindLoopback(const char* address, uint16_t& port)
{
    // Zeroed storage leaves the port field at 0, which asks the kernel for a free port. It is
    // large enough for both address families.
    sockaddr_storage storage{};
    socklen_t length = 0;
    // A colon occurs in IPv6 text such as "::1" but not in dotted IPv4, so it selects the family.
    if (std::strchr(address, ':')) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        if (inet_pton(AF_INET6, address, &a->sin6_addr) != 1)
            return -1;
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        if (inet_pton(AF_INET, address, &a->sin_addr) != 1)
            return -1;
        length = sizeof *a;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        ::close(fd);
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

} // namespace

LoopbackListener::LoopbackListener(const char* address, int backlog)
{
    _fd = bindLoopback(address, _port);
    if (_fd >= 0 && ::listen(_fd, backlog) != 0) {
        ::close(_fd);
        // Back to -1, so ok() reports the failure and the destructor does not close the descriptor
        // twice.
        _fd = -1;
    }
}

LoopbackListener::~LoopbackListener()
{
    if (_fd >= 0)
        ::close(_fd);
}

int LoopbackListener::accept(int timeoutMs)
{
    if (_fd < 0 || !waitFor(_fd, POLLIN, timeoutMs))
        return -1;
    return ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

RefusingPort::RefusingPort() { _fd = bindLoopback("127.0.0.1", _port); }

RefusingPort::~RefusingPort()
{
    if (_fd >= 0)
        ::close(_fd);
}

Peer::~Peer() { close(); }

bool Peer::send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// The time-out applies to each wait and starts again after every piece received, so a slow sender
// can make the whole call last longer.
std::string Peer::receive(size_t n, int timeoutMs)
{
    std::string bytes;
    std::vector<char> chunk(65536);
    while (bytes.size() < n && waitFor(_fd, POLLIN, timeoutMs)) {
        // Never asks for more than is still missing, so bytes after the first n stay in the socket
        // for the next call.
        const ssize_t got = ::recv(_fd, chunk.data(), std::min(chunk.size(), n - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.append(chunk.data(), size_t(got));
    }
    return bytes;
}

bool Peer::seesEndOfStream(int timeoutMs)
{
    char byte;
    // A recv of 0 means an orderly close. If data is waiting instead, one byte of it is consumed
    // and the result is false.
    return waitFor(_fd, POLLIN, timeoutMs) && ::recv(_fd, &byte, 1, 0) == 0;
}

void Peer::close()
{
    if (_fd >= 0)
        ::close(_fd);
    // Makes a second close harmless, for example the destructor's after an explicit close or
    // reset.
    _fd = -1;
}

void Peer::reset()
{
    // Lingering switched on with zero seconds makes the close drop the connection with a reset.
    const linger abortive{1, 0};
    ::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close();
}

BacklogFiller::BacklogFiller(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel may queue more connections than the backlog names, so it tries up to 16 times and
    // stops at the first connect still pending after 100 ms.
    for (int attempt = 0; attempt < 16 && !_full; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The sockets stay open until destruction.
        _fds.push_back(fd);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // A connection the full queue does not take stays unwritable.
        _full = !waitFor(fd, POLLOUT, 100);
    }
}

BacklogFiller::~BacklogFiller()
{
    for (int fd : _fds)
        ::close(fd);
}

} // namespace sockettest
