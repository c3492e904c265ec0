#pragma once
// Owns a set of TCP sockets and drives them: every socket callback is called from Select only.

#include <cstddef>
#include <string>
#include <vector>

#include <poll.h>

namespace fwsockets {

class TcpSocket;

enum class LogLevel { Info, Warning, Error, Fatal };

// Not thread-safe: one handler is used by one thread at a time; an owner that shares it between
// threads serialises every call itself.
class SocketHandler {
public:
    SocketHandler() = default;
    // Deletes the sockets marked delete-by-handler and detaches the others (closing them), without
    // callbacks.
    ~SocketHandler();
    SocketHandler(const SocketHandler&) = delete;
    SocketHandler& operator=(const SocketHandler&) = delete;

    // Takes part in the next Select; a socket added from inside a callback joins after it.
    void Add(TcpSocket* socket);
    // Sockets currently handled (closed ones leave at the end of the Select that closed them).
    size_t GetCount() const;

    // Waits up to the given time for socket events and handles them: connect results and
    // time-outs, reads (OnRead), flushing of buffered output, peer closes and errors, and the
    // close-and-delete of marked sockets (OnDelete). Returns the number of events handled, or -1
    // when called from inside one of its own callbacks.
    int Select(long seconds, long microseconds);

    // One log line through the engine log, naming the socket's peer when there is one.
    void LogError(TcpSocket* socket, const std::string& context, int errorCode,
                  const std::string& text, LogLevel level = LogLevel::Warning);

private:
    friend class TcpSocket;
    // Called by a socket being destroyed outside the handler's control.
    void Remove(TcpSocket* socket);

    void mergeAdded();
    int deliverPendingEvents();
    int checkConnectTimeouts();
    int pollSockets(int timeoutMs);
    void closeFinishedSockets();

    std::vector<TcpSocket*> _sockets;
    std::vector<TcpSocket*> _added;
    // Reused by every Select so polling allocates nothing once warm.
    std::vector<pollfd> _pollFds;
    std::vector<size_t> _pollSlots;
    bool _selecting = false;
};

} // namespace fwsockets
