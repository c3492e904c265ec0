/*
 * Runs a thread that accepts one client at a time, opens a loopback connection to the upstream
 * port for it and relays between the two until one side ends. Client bytes pass unchanged, while
 * server bytes go through toClient, which applies the plan's pieces, pauses, injection and reset
 * point. The destructor sets _stop and joins the thread, whose loops test the flag between short
 * waits. The injection happens once in the proxy's lifetime, but the count of forwarded bytes
 * starts again at zero with each connection.
 */
#include "ChaosProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace nettest {

namespace {

// Bounds both accept and poll, so an idle thread notices _stop within about 20 ms.
constexpr int kPollMs = 20;

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectUpstream(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void resetAndClose(int fd)
{
    // Lingering with a zero timeout makes close drop unsent data and send a reset, where a plain
    // close would end the stream in order.
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

bool sendAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error result instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

} // namespace

// _thread is the last member declared, so the listener, plan and flags exist before serve() first
// uses them.
ChaosProxy::ChaosProxy(uint16_t upstreamPort, ChaosPlan plan)
    : _upstream(upstreamPort), _plan(std::move(plan)), _thread([this] { serve(); })
{
}

ChaosProxy::~ChaosProxy()
{
    _stop = true;
    _thread.join();
}

void ChaosProxy::serve()
{
    while (!_stop) {
        const int client = _listener.accept(kPollMs);
        if (client < 0)
            continue;
        // Counted before the plan is consulted, so refused clients are included.
        ++_connections;
        if (_plan.refuse) {
            ::close(client);
            continue;
        }
        const int server = connectUpstream(_upstream);
        if (server < 0) {
            ::close(client);
            continue;
        }
        relay(client, server);
    }
}

// Until either side ends (or the plan resets the client): client bytes go to the server as they
// come, server bytes go to the client the way the plan says.
void ChaosProxy::relay(int client, int server)
{
    size_t forwarded = 0;
    char buffer[4096];
    bool open = true;
    while (open && !_stop) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, kPollMs) <= 0)
            continue;
        // Hangup and error also lead to recv, whose result of 0 or less ends the relay. If they
        // were ignored, poll would keep returning at once and the loop would spin.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            open = got > 0 && sendAll(server, buffer, size_t(got));
        }
        if (open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
            open = got > 0 && toClient(client, buffer, size_t(got), forwarded);
        }
    }
    // toClient returns false for a lost client as well as for the reset point, so the byte count
    // decides which way to close.
    if (_plan.resetAfter > 0 && forwarded >= _plan.resetAfter)
        resetAndClose(client);
    else
        ::close(client);
    ::close(server);
}

// False once the client is gone or the plan's reset point is reached.
bool ChaosProxy::toClient(int client, const char* bytes, size_t size, size_t& forwarded)
{
    while (size > 0) {
        if (!_injected && !_plan.inject.empty() && forwarded >= _plan.injectAfter) {
            _injected = true;
            if (!sendAll(client, _plan.inject.data(), _plan.inject.size()))
                return false;
        }
        // A piece stops exactly at the injection point. With injectAfter 14, 10 bytes forwarded
        // and 20 at hand, 4 go out, then the injection, then the other 16. If the data ends at
        // that point, the injection waits for the next server bytes.
        size_t piece = _plan.pieceBytes > 0 ? std::min(_plan.pieceBytes, size) : size;
        if (!_injected && !_plan.inject.empty() && forwarded < _plan.injectAfter)
            piece = std::min(piece, _plan.injectAfter - forwarded);
        // The unsigned subtraction cannot wrap: the function returns false as soon as forwarded
        // reaches resetAfter, and relay then stops calling it.
        if (_plan.resetAfter > 0)
            piece = std::min(piece, _plan.resetAfter - forwarded);
        if (_plan.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(_plan.pauseMs));
        if (!sendAll(client, bytes, piece))
            return false;
        bytes += piece;
        size -= piece;
        forwarded += piece;
        if (_plan.resetAfter > 0 && forwarded >= _plan.resetAfter)
            return false;
    }
    return true;
}

} // namespace nettest
