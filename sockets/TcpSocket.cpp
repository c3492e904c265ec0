/*
 * Moves one connection through Idle, Connecting, Connected and Closed. Open resolves the host and
 * walks the address list; SendBuf writes directly when it can and buffers the rest. Outcomes found
 * by these two are parked in _pending, and the handler collects them later with deliverPending, so
 * no callback runs inside Open or SendBuf. Poll results enter through handlePoll, which finishes a
 * connect, reads input or flushes output. A callback may send, or mark the socket for closing, so
 * finished() is tested again before work goes on after OnConnect or OnRead.
 */
#include "sockets/TcpSocket.h"

#include "engine/base/Clock.h"
#include "sockets/SocketHandler.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fwsockets {

namespace {

constexpr int kSendFlags = MSG_NOSIGNAL; // a lost peer must never raise SIGPIPE

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

std::string withReason(const char* what, int error)
{
    return error ? std::string(what) + ": " + std::strerror(error) : std::string(what);
}

} // namespace

TcpSocket::TcpSocket(SocketHandler& handler, size_t inputSize, size_t outputSize)
    : _handler(&handler), _input(inputSize), _output(outputSize)
{
}

TcpSocket::~TcpSocket()
{
    if (_handler)
        _handler->Remove(this);
    closeDescriptor();
}

bool TcpSocket::Open(const std::string& host, uint16_t port)
{
    // A closed socket is refused too: the state never returns to Idle, so each object serves one
    // connection.
    if (_state != State::Idle) {
        log("Open", 0, "socket already opened", LogLevel::Error);
        return false;
    }
    _host = host;
    _port = port;
    if (host.empty() || port == 0) {
        log("Open", 0, "no host or port", LogLevel::Error);
        return false;
    }
    std::string error;
    if (!ResolveAddresses(host, port, _addresses, error)) {
        log("Open", 0, "cannot resolve host: " + error, LogLevel::Error);
        return false;
    }
    _state = State::Connecting;
    _connectStartMs = engine::Clock::nowMs();
    _nextAddress = 0;
    // Even when every address fails at once, Open returns true; the state stays Connecting until
    // the handler delivers the failure.
    if (!connectNextAddress())
        setPending(PendingEvent::ConnectFailed);
    return true;
}

bool TcpSocket::connectNextAddress()
{
    while (_nextAddress < _addresses.size()) {
        // The index moves on before the attempt, so a retry takes the next address and
        // _nextAddress - 1 is the one being tried.
        const SocketAddress& address = _addresses[_nextAddress++];
        closeDescriptor();
        _fd = ::socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (_fd < 0) {
            const int error = errno;
            log("connect", error, withReason("cannot create socket", error), LogLevel::Warning);
            continue;
        }
        const int on = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // small messages go out at once
        if (::connect(_fd, address.Get(), address.length) == 0) {
            // An instant success is only noted, since Open may still be on the call stack.
            setPending(PendingEvent::Connected);
            return true;
        }
        const int error = errno;
        // In both cases the connect goes on in the background, and POLLOUT will announce its
        // result.
        if (error == EINPROGRESS || error == EINTR)
            return true;
        log("connect", error, withReason(("cannot connect to " + address.ToString()).c_str(), error),
            LogLevel::Warning);
    }
    closeDescriptor();
    return false;
}

bool TcpSocket::SendBuf(const char* data, size_t length, int flags)
{
    const bool open = _state == State::Connecting || _state == State::Connected;
    // With ConnectFailed pending the state still reads Connecting, hence the separate test.
    if (!open || _closeAndDelete || _pending == PendingEvent::ConnectFailed) {
        log("SendBuf", 0, "socket is not open", LogLevel::Warning);
        return false;
    }
    size_t written = 0;
    // Writing directly needs an empty buffer; otherwise new bytes would overtake those queued
    // earlier.
    if (_state == State::Connected && _output.GetLength() == 0) {
        while (written < length) {
            const ssize_t n = ::send(_fd, data + written, length - written, kSendFlags | flags);
            if (n > 0) {
                written += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && wouldBlock(errno))
                break;
            // Reported as a disconnect from the next Select: callbacks never run from here.
            const int error = n < 0 ? errno : EPIPE;
            log("SendBuf", error, withReason("send failed", error), LogLevel::Warning);
            closeDescriptor();
            _state = State::Closed;
            setPending(PendingEvent::Disconnected);
            return false;
        }
    }
    // With 10 bytes given and 4 taken, the last 6 are queued; while connecting, written is 0 and
    // all 10 are.
    _output.Append(data + written, length - written);
    return true;
}

void TcpSocket::handlePoll(short events)
{
    if (_state == State::Connecting) {
        if (events & (POLLOUT | POLLERR | POLLHUP))
            checkConnectResult();
        return;
    }
    if (_state != State::Connected)
        return;
    if (events & (POLLIN | POLLERR | POLLHUP)) {
        if (_input.GetSpace() > 0)
            handleReadable();
        else if (events & POLLERR)
            lose(pendingSocketError(), "connection error");
    }
    if (!finished() && (events & POLLOUT)) {
        if (const int error = flushOutput())
            lose(error, "send failed");
    }
}

short TcpSocket::wantedEvents() const
{
    // A pending outcome must be delivered first: polling an instantly connected socket here would
    // complete its connect twice.
    if (_fd < 0 || hasPending() || finished())
        return 0;
    if (_state == State::Connecting)
        return POLLOUT;
    short events = 0;
    // With no room left, unread bytes would wake the poll again and again, so POLLIN is dropped
    // until the input is consumed.
    if (_input.GetSpace() > 0)
        events |= POLLIN;
    // An idle connection is nearly always writable, so POLLOUT is asked for only while bytes wait.
    if (_output.GetLength() > 0)
        events |= POLLOUT;
    return events;
}

void TcpSocket::checkConnectResult()
{
    const int error = pendingSocketError();
    if (error == 0) {
        finishConnect();
        return;
    }
    const std::string failed = "cannot connect to " + _addresses[_nextAddress - 1].ToString();
    // The last address hands its error to failConnect; an earlier one is logged here before the
    // next try.
    if (_nextAddress == _addresses.size()) {
        failConnect(error, withReason(failed.c_str(), error).c_str());
        return;
    }
    log("connect", error, withReason(failed.c_str(), error), LogLevel::Warning);
    if (!connectNextAddress())
        failConnect(0, "connect failed");
}

bool TcpSocket::checkConnectTimeout(int64_t nowMs)
{
    // An outcome that is already known takes precedence over the clock.
    if (_state != State::Connecting || _pending != PendingEvent::None || _connectTimeoutSeconds <= 0)
        return false;
    // With 5 seconds and a start at 1000 ms, the attempt goes on at 5999 and fails at 6000. The
    // 64-bit product cannot overflow for large settings.
    if (nowMs - _connectStartMs < int64_t(_connectTimeoutSeconds) * 1000)
        return false;
    failConnect(ETIMEDOUT, "connect timed out");
    return true;
}

void TcpSocket::deliverPending()
{
    const PendingEvent event = _pending;
    // Cleared before the callback, because a SendBuf that fails inside OnConnect sets
    // Disconnected, which clearing afterwards would lose.
    _pending = PendingEvent::None;
    if (_closeAndDelete)
        return; // the owner closed it before hearing of the event
    switch (event) {
    case PendingEvent::Connected:
        finishConnect();
        break;
    case PendingEvent::ConnectFailed:
        failConnect(0, "connect failed");
        break;
    case PendingEvent::Disconnected:
        OnDisconnect();
        break;
    case PendingEvent::None:
        break;
    }
}

void TcpSocket::finishConnect()
{
    // Set before OnConnect so that the callback can send. If bytes were queued while connecting,
    // its data joins behind them and the flush below sends both in order.
    _state = State::Connected;
    _addresses.clear();
    log("connect", 0, "connected", LogLevel::Info);
    OnConnect();
    if (!finished() && _output.GetLength() > 0) {
        if (const int error = flushOutput())
            lose(error, "send failed");
    }
}

void TcpSocket::failConnect(int error, const char* why)
{
    log("connect", error, why, LogLevel::Warning);
    closeDescriptor();
    _state = State::Closed;
    OnConnectFailed();
}

void TcpSocket::handleReadable()
{
    while (!finished()) {
        const size_t space = _input.GetSpace();
        if (space == 0)
            return; // the rest waits in the system until OnRead makes room
        const ssize_t n = ::recv(_fd, _input.PrepareAppend(space), space, 0);
        if (n > 0) {
            _input.CommitAppend(static_cast<size_t>(n));
            OnRead();
            continue;
        }
        if (n == 0) {
            lose(0, "closed by peer");
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (!wouldBlock(error))
            lose(error, "recv failed");
        return;
    }
}

int TcpSocket::flushOutput()
{
    while (_output.GetLength() > 0) {
        const ssize_t n = ::send(_fd, _output.Data(), _output.GetLength(), kSendFlags);
        if (n > 0) {
            _output.Remove(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero also covers bytes still waiting; wantedEvents then asks for POLLOUT.
        if (n < 0 && wouldBlock(errno))
            return 0;
        return n < 0 ? errno : EPIPE;
    }
    return 0;
}

void TcpSocket::lose(int error, const char* why)
{
    log("disconnect", error, withReason(why, error), error ? LogLevel::Warning : LogLevel::Info);
    // Closing comes before the callback, so a SendBuf made from OnDisconnect is refused.
    closeDescriptor();
    _state = State::Closed;
    OnDisconnect();
}

void TcpSocket::closeByHandler()
{
    if (_state == State::Connected && _fd >= 0)
        flushOutput(); // one last write without waiting; what the peer does not take is dropped
    closeDescriptor();
    _state = State::Closed;
}

int TcpSocket::pendingSocketError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so the value must be kept from a single call.
    if (::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

void TcpSocket::closeDescriptor()
{
    if (_fd >= 0)
        ::close(_fd);
    // The -1 makes a second call do nothing, so a descriptor number since reused elsewhere is not
    // closed by mistake.
    _fd = -1;
}

void TcpSocket::log(const char* context, int error, const std::string& text, LogLevel level)
{
    if (_handler)
        _handler->LogError(this, context, error, text, level);
}

} // namespace fwsockets
