/*
 * Runs the demo's sockets in one thread around a ppoll loop. Listen must succeed before Run, which
 * on each pass serves the clients with events, accepts new ones and pushes the state when it is
 * due. Received bytes collect in a client's input until whole messages can be cut off for the
 * game, whose answers come back through Send into the output buffers. Send and Close only change a
 * client's entry; sockets are written in serve and closed in drop, so the game can call both at
 * any point while handling a message.
 */
#include "DemoServer.h"

#include "FrameWork/net/MsgTags.h"
#include "engine/base/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace demoserver {

namespace {

int64_t nowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, which would upset the state
    // interval.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool loopbackAddress(const std::string& host, uint16_t port, sockaddr_storage& address, socklen_t& length)
{
    address = {};
    if (host == "::1") {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(port);
        length = sizeof *a;
        return true;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    length = sizeof *a;
    return inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1 && ntohl(a->sin_addr.s_addr) >> 24 == 127;
}

// Asks the socket itself, since binding to port 0 lets the system choose the port.
uint16_t boundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const bool v6 = address.ss_family == AF_INET6;
    return ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Moves every whole message at the front of input to messages; false for a length field below
// the header size, after which the stream cannot be framed.
bool takeMessages(std::string& input, std::vector<std::string>& messages)
{
    size_t used = 0;
    while (input.size() - used >= 2) {
        // The length is big-endian and covers the header too: bytes 1 and 2 give 258. The unsigned
        // casts keep bytes from 128 up from turning negative.
        const size_t size = static_cast<unsigned char>(input[used]) << 8 | static_cast<unsigned char>(input[used + 1]);
        if (size < msgwire::kHeaderSize)
            return false;
        if (input.size() - used < size)
            break;
        messages.push_back(input.substr(used, size));
        used += size;
    }
    // An incomplete message stays for the next read. With 10 bytes holding a message of 7, the
    // last 3 remain.
    input.erase(0, used);
    return true;
}

} // namespace

DemoServer::DemoServer(DemoGame& game, int stateIntervalMs) : _game(game), _stateIntervalMs(stateIntervalMs) {}

DemoServer::~DemoServer()
{
    // Each drop erases its entry, which ends the loop, and also calls the game, so the game must
    // outlive the server.
    while (!_clients.empty())
        drop(_clients.begin()->first);
    if (_listener >= 0)
        ::close(_listener);
}

bool DemoServer::Listen(const std::string& host, uint16_t port)
{
    sockaddr_storage address;
    socklen_t length = 0;
    if (!loopbackAddress(host, port, address, length)) {
        std::fprintf(stderr, "demo_server: %s is not a loopback address\n", host.c_str());
        return false;
    }
    // Non-blocking, because acceptClients calls accept until it fails and would otherwise hang
    // once no connection is waiting.
    _listener = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (_listener >= 0)
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(_listener, 16) != 0) {
        std::fprintf(stderr, "demo_server: cannot listen on %s port %u: %s\n", host.c_str(), port, std::strerror(errno));
        return false;
    }
    _port = boundPort(_listener);
    _startMs = nowMs();
    _nextStateMs = _startMs + _stateIntervalMs;
    return true;
}

void DemoServer::Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask)
{
    std::vector<pollfd> fds;
    std::vector<int> ids;
    while (!stop) {
        // Slot 0 is the listener in both lists, with 0 as a filler id, so fds[i] and ids[i] belong
        // to the same client from 1 on.
        fds.assign(1, pollfd{_listener, POLLIN, 0});
        ids.assign(1, 0);
        for (const auto& [id, client] : _clients) {
            // A closing client is served once writable even with nothing left to write, so it goes.
            const bool write = !client.output.empty() || client.closing;
            fds.push_back({client.fd, static_cast<short>(POLLIN | (write ? POLLOUT : 0)), 0});
            ids.push_back(id);
        }
        const int timeout = waitMs();
        // Splits the wait into seconds and nanoseconds: 1500 ms becomes 1 s and 500,000,000 ns. A
        // negative timeout passes no limit at all.
        const timespec wait{timeout / 1000, (timeout % 1000) * 1'000'000L};
        if (::ppoll(fds.data(), fds.size(), timeout < 0 ? nullptr : &wait, &waitMask) < 0 && errno != EINTR)
            engine::log("demo_server: poll failed: %s", std::strerror(errno));
        if (stop)
            break;
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents)
                serve(ids[i], fds[i].revents);
        if (fds[0].revents & POLLIN)
            acceptClients();
        pushStateWhenDue();
    }
}

int DemoServer::waitMs() const
{
    // Without an interval there is no state to wait for, so the wait lasts until a socket or a
    // signal ends it.
    if (_stateIntervalMs <= 0)
        return -1;
    return static_cast<int>(std::max<int64_t>(0, _nextStateMs - nowMs()));
}

void DemoServer::pushStateWhenDue()
{
    const int64_t now = nowMs();
    if (_stateIntervalMs <= 0 || now < _nextStateMs)
        return;
    // Counted from now and not from the missed time, so a delay causes no run of catch-up
    // messages. With an interval of 1000, a state due at 5000 but sent at 5300 is followed by one
    // at 6300.
    _nextStateMs = now + _stateIntervalMs;
    _game.PushState(now - _startMs, *this);
}

void DemoServer::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Turns off Nagle's algorithm, so small messages are not held back to be joined with later
        // ones.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Ids count up and are not reused, unlike descriptors, so an old id cannot reach a newer
        // connection.
        const int id = _nextId++;
        _clients[id].fd = fd;
        engine::log("demo_server: client %d connected", id);
        _game.OnConnected(id);
    }
}

void DemoServer::serve(int id, short events)
{
    const auto found = _clients.find(id);
    if (found == _clients.end())
        return;
    Client& client = found->second;
    bool alive = true;
    // Hang-ups and errors also go through the read, where recv reports them as the end of the
    // client.
    if (events & (POLLIN | POLLHUP | POLLERR))
        alive = readFrom(id, client);
    // Answers are tried at once; what the socket does not take stays in output, and Run then waits
    // for it to become writable.
    if (alive && !client.output.empty())
        alive = writeTo(client);
    if (!alive || (client.closing && client.output.empty()))
        drop(id);
}

bool DemoServer::readFrom(int id, Client& client)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            client.input.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false; // closed by the client, or lost
    }
    // Input of a closing client is read and thrown away; left in the socket, it would wake the
    // poll again and again.
    if (client.closing) {
        client.input.clear();
        return true;
    }
    std::vector<std::string> messages;
    const bool framed = takeMessages(client.input, messages);
    // The game can mark this client as closing here but not remove it, so the reference stays
    // valid through the loop.
    for (const std::string& message : messages)
        _game.OnMessage(id, message, *this);
    if (!framed) {
        engine::log("demo_server: client %d sent a length field below 5", id);
        return false;
    }
    return true;
}

bool DemoServer::writeTo(Client& client)
{
    while (!client.output.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            client.output.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket buffer is no failure: the rest waits in output.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void DemoServer::Send(int id, const std::string& message)
{
    auto found = _clients.find(id);
    // Answers to messages that followed a close request in the same read end here.
    if (found == _clients.end() || found->second.closing)
        return;
    found->second.output += message;
}

void DemoServer::Close(int id)
{
    const auto found = _clients.find(id);
    if (found != _clients.end())
        found->second.closing = true;
}

std::vector<int> DemoServer::Clients() const
{
    std::vector<int> ids;
    for (const auto& [id, client] : _clients)
        if (!client.closing)
            ids.push_back(id);
    return ids;
}

void DemoServer::drop(int id)
{
    auto found = _clients.find(id);
    if (found == _clients.end())
        return;
    ::close(found->second.fd);
    // Erased before the game is told, so nothing the game sends in response is queued for this
    // client.
    _clients.erase(found);
    _game.OnDisconnected(id, *this);
    engine::log("demo_server: client %d gone", id);
}

} // namespace demoserver
