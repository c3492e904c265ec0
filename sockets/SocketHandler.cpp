/*
 * Runs the event loop for a set of TCP sockets. A Select round delivers pending events, polls the
 * descriptors, checks connect timeouts, closes finished sockets and then takes in those added
 * meanwhile. Callbacks may add or remove sockets during a round, so additions wait in _added and
 * removals only null their slot, which keeps the indices of the running loops valid. Sockets whose
 * DeleteByHandler() is true are deleted here.
 */
#include "sockets/SocketHandler.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "sockets/TcpSocket.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fwsockets {

namespace {

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Fatal: return "fatal";
    }
    return "?";
}

int toTimeoutMs(long seconds, long microseconds)
{
    // poll would take a negative timeout as an endless wait, so a negative argument means no wait
    // at all.
    if (seconds < 0 || microseconds < 0)
        return 0;
    // Rounds up: 0 s and 1500 microseconds give (1500 + 999) / 1000 = 2 ms.
    const long long ms = seconds * 1000LL + (microseconds + 999) / 1000; // never round a wait to 0
    return int(std::min<long long>(ms, 1'000'000'000LL));
}

void eraseOne(std::vector<TcpSocket*>& list, TcpSocket* socket)
{
    list.erase(std::remove(list.begin(), list.end(), socket), list.end());
}

} // namespace

SocketHandler::~SocketHandler()
{
    std::vector<TcpSocket*> all;
    // Both member lists are emptied before any socket is closed, so a Remove made during closing
    // cannot change the list being walked.
    all.swap(_sockets);
    all.insert(all.end(), _added.begin(), _added.end());
    _added.clear();
    for (TcpSocket* socket : all) {
        if (!socket)
            continue;
        socket->_handler = nullptr;
        socket->closeByHandler();
        if (socket->DeleteByHandler())
            delete socket;
    }
}

void SocketHandler::Add(TcpSocket* socket)
{
    if (!socket)
        return;
    if (socket->_handler != this) {
        LogError(socket, "Add", 0, "socket belongs to another handler", LogLevel::Error);
        return;
    }
    auto& list = _selecting ? _added : _sockets;
    // Both lists are searched, so adding a socket twice, even within one round, has no further
    // effect.
    const bool known = std::find(_sockets.begin(), _sockets.end(), socket) != _sockets.end() ||
                       std::find(_added.begin(), _added.end(), socket) != _added.end();
    if (!known)
        list.push_back(socket);
}

size_t SocketHandler::GetCount() const
{
    const auto live = std::count_if(_sockets.begin(), _sockets.end(), [](TcpSocket* s) { return s != nullptr; });
    return size_t(live) + _added.size();
}

void SocketHandler::Remove(TcpSocket* socket)
{
    eraseOne(_added, socket);
    if (_selecting)
        std::replace(_sockets.begin(), _sockets.end(), socket, static_cast<TcpSocket*>(nullptr));
    else
        eraseOne(_sockets, socket);
}

int SocketHandler::Select(long seconds, long microseconds)
{
    // A nested call would refill _pollFds and _pollSlots while the outer round is still walking
    // them.
    if (_selecting) {
        LogError(nullptr, "Select", 0, "called from inside a socket callback", LogLevel::Error);
        return -1;
    }
    _selecting = true;
    int events = deliverPendingEvents();
    const bool closing = std::any_of(_sockets.begin(), _sockets.end(),
                                     [](TcpSocket* s) { return s && s->finished(); });
    // After a delivered event, or with a finished socket waiting to be closed, poll only collects
    // what is ready now, so neither is held up by the timeout.
    events += pollSockets(events > 0 || closing ? 0 : toTimeoutMs(seconds, microseconds));
    events += checkConnectTimeouts();
    closeFinishedSockets();
    _selecting = false;
    // Sockets added by callbacks join here and are polled for the first time in the next round.
    mergeAdded();
    return events;
}

int SocketHandler::deliverPendingEvents()
{
    int events = 0;
    for (size_t i = 0; i < _sockets.size(); ++i) {
        if (_sockets[i] && _sockets[i]->hasPending()) {
            _sockets[i]->deliverPending();
            ++events;
        }
    }
    return events;
}

int SocketHandler::pollSockets(int timeoutMs)
{
    auto& fds = _pollFds;
    auto& slots = _pollSlots;
    fds.clear();
    slots.clear();
    for (size_t i = 0; i < _sockets.size(); ++i) {
        const short wanted = _sockets[i] ? _sockets[i]->wantedEvents() : 0;
        if (wanted == 0)
            continue;
        fds.push_back({_sockets[i]->descriptor(), wanted, 0});
        // Remembers which socket each descriptor belongs to: if slot 1 of three is null, slots
        // holds 0 and 2, and fds[1] stands for _sockets[2].
        slots.push_back(i);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    // An interrupting signal is no error; the round just counts no poll events.
    if (ready < 0 && errno != EINTR)
        LogError(nullptr, "Select", errno, std::strerror(errno), LogLevel::Error);
    if (ready <= 0)
        return 0;
    int events = 0;
    for (size_t k = 0; k < fds.size(); ++k) {
        // A callback may have deleted a socket polled here: its slot is empty then.
        TcpSocket* socket = _sockets[slots[k]];
        if (fds[k].revents == 0 || !socket)
            continue;
        socket->handlePoll(fds[k].revents);
        ++events;
    }
    return events;
}

int SocketHandler::checkConnectTimeouts()
{
    // Read once, so that the sockets of this pass are measured against the same moment.
    const int64_t now = engine::Clock::nowMs();
    int events = 0;
    for (size_t i = 0; i < _sockets.size(); ++i) {
        if (_sockets[i] && _sockets[i]->checkConnectTimeout(now))
            ++events;
    }
    return events;
}

void SocketHandler::closeFinishedSockets()
{
    for (size_t i = 0; i < _sockets.size(); ++i) {
        TcpSocket* socket = _sockets[i];
        // A pending outcome is told first (next Select), then the socket goes.
        if (!socket || !socket->finished() || socket->hasPending())
            continue;
        socket->closeByHandler();
        // The slot is nulled before OnDelete and the delete, so code run from there finds no
        // pointer to a dying socket in the list.
        _sockets[i] = nullptr;
        if (socket->DeleteByHandler()) {
            socket->OnDelete();
            delete socket;
        }
    }
    // Drops the slots nulled during this round, now that no loop depends on their positions.
    eraseOne(_sockets, nullptr);
}

void SocketHandler::mergeAdded()
{
    _sockets.insert(_sockets.end(), _added.begin(), _added.end());
    _added.clear();
}

void SocketHandler::LogError(TcpSocket* socket, const std::string& context, int errorCode,
                             const std::string& text, LogLevel level)
{
    std::string detail;
    if (errorCode != 0)
        detail = ", code " + std::to_string(errorCode);
    if (socket && !socket->GetHost().empty()) {
        const std::string& host = socket->GetHost();
        // An IPv6 host gets brackets only if it has none: "::1" with port 80 is logged as
        // "[::1]:80", and "[::1]" gives the same.
        const bool bareIPv6 = host.find(':') != std::string::npos && host.front() != '[';
        detail += " (" + (bareIPv6 ? "[" + host + "]" : host) + ":" + std::to_string(socket->GetPort()) + ")";
    }
    engine::log("<fwsockets>%s %s: %s%s", levelName(level), context.c_str(), text.c_str(), detail.c_str());
}

} // namespace fwsockets
