#pragma once
// A client TCP socket driven by a SocketHandler: name resolution, non-blocking connect with a
// time-out, buffered input and output. Subclasses override the On* callbacks; a socket is never
// deleted from inside its own callbacks (SetCloseAndDelete is the way to end it there).

#include "sockets/ByteBuffer.h"
#include "sockets/SocketAddress.h"
#include "sockets/SocketHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fwsockets {

class TcpSocket {
public:
    static constexpr size_t kDefaultBufferSize = 65536;
    static constexpr int kDefaultConnectTimeoutSeconds = 5;

    explicit TcpSocket(SocketHandler& handler, size_t inputSize = kDefaultBufferSize,
                       size_t outputSize = kDefaultBufferSize);
    virtual ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host (a name, an IPv4 or an IPv6 address) and starts a non-blocking connect to the
    // first address, falling back to the next ones on failure. False when it cannot start (bad
    // arguments, unknown host, already open); otherwise the outcome arrives from Select through
    // OnConnect or OnConnectFailed. Name resolution blocks.
    bool Open(const std::string& host, uint16_t port);

    // Queues bytes for the peer, writing at once what the connection takes now; the rest waits in
    // the output buffer for the next Select. Allowed while connecting. False when the socket is
    // closed or closing. flags (send(2) flags) apply to the bytes written within this call.
    bool SendBuf(const char* data, size_t length, int flags = 0);

    // The handler closes the socket in its next Select, without OnDisconnect (and deletes it when
    // it is deleted by the handler, after OnDelete).
    void SetCloseAndDelete(bool value = true) { _closeAndDelete = value; }
    bool CloseAndDelete() const { return _closeAndDelete; }
    // The handler deletes the socket once it is closed.
    void SetDeleteByHandler(bool value = true) { _deleteByHandler = value; }
    bool DeleteByHandler() const { return _deleteByHandler; }
    // The whole connect attempt, from Open to connected, every address included; checked in
    // Select. 0 or less: no time-out.
    void SetConnectTimeout(int seconds) { _connectTimeoutSeconds = seconds; }
    int GetConnectTimeout() const { return _connectTimeoutSeconds; }

    ByteBuffer& GetInput() { return _input; }
    // Bytes handed to SendBuf and not yet taken by the connection.
    size_t GetOutputLength() const { return _output.GetLength(); }

    bool IsConnecting() const { return _state == State::Connecting; }
    bool IsConnected() const { return _state == State::Connected; }
    const std::string& GetHost() const { return _host; }
    uint16_t GetPort() const { return _port; }
    SocketHandler* Handler() const { return _handler; }

protected:
    virtual void OnConnect() {}
    // Refused, unreachable, or not connected within the connect time-out.
    virtual void OnConnectFailed() {}
    // Closed by the peer or lost on an error (not after SetCloseAndDelete).
    virtual void OnDisconnect() {}
    // The handler is about to delete this socket.
    virtual void OnDelete() {}
    // New bytes were appended to GetInput().
    virtual void OnRead() {}

private:
    friend class SocketHandler;
    enum class State { Idle, Connecting, Connected, Closed };
    // Outcomes known outside Select (an instant connect or refusal, a failed direct send),
    // delivered by the next Select.
    enum class PendingEvent { None, Connected, ConnectFailed, Disconnected };

    // Driven by the handler, inside Select.
    void handlePoll(short events);
    // True when the attempt ran out of time (OnConnectFailed was called).
    bool checkConnectTimeout(int64_t nowMs);
    void deliverPending();
    void closeByHandler();
    int descriptor() const { return _fd; }
    bool hasPending() const { return _pending != PendingEvent::None; }
    bool finished() const { return _closeAndDelete || _state == State::Closed; }
    short wantedEvents() const;

    bool connectNextAddress();
    void checkConnectResult();
    void finishConnect();
    void failConnect(int error, const char* why);
    void handleReadable();
    // 0, or the error that ended the connection.
    int flushOutput();
    void lose(int error, const char* why);
    int pendingSocketError() const;
    void closeDescriptor();
    void setPending(PendingEvent event) { _pending = event; }
    void log(const char* context, int error, const std::string& text, LogLevel level);

    SocketHandler* _handler;
    ByteBuffer _input;
    ByteBuffer _output;
    int _fd = -1;
    State _state = State::Idle;
    PendingEvent _pending = PendingEvent::None;
    std::string _host;
    uint16_t _port = 0;
    std::vector<SocketAddress> _addresses;
    size_t _nextAddress = 0;
    int64_t _connectStartMs = 0;
    int _connectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    bool _closeAndDelete = false;
    bool _deleteByHandler = false;
};

} // namespace fwsockets
