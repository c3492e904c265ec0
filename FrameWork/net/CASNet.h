#pragma once
// The game connection's queues and state: received and status messages in, messages to write out.

#include "FrameWork/net/NetMsgQueue.h"
#include "FrameWork/net/SNetMsg.h"
#include "sockets/SocketHandler.h"

#include <atomic>
#include <cstdint>
#include <string>

class GameInternalSocket;

// Used under the network manager's one lock; only the state is also read without it.
class CASNet {
public:
    enum State : int32_t { kNotConnected = 0, kConnecting = 1, kConnected = 2 };

    CASNet() = default;
    ~CASNet();
    CASNet(const CASNet&) = delete;
    CASNet& operator=(const CASNet&) = delete;

    // Closes any current connection (emptying both queues) and starts a new attempt: 0 when it
    // started (the outcome arrives as a status message), -1 when it cannot start.
    int connect(const std::string& host, uint16_t port);
    // Empties both queues and lets the socket go without reporting anything.
    void disconnect();
    // Polls the socket once (1 ms at most); when connected, writes out the whole send queue.
    void update();

    // Queues a copy of the bytes.
    void send(const char* bytes, int32_t length) { _sendQueue.push(bytes, length); }
    // The oldest received message, moved into message (whose old buffer the queue keeps for
    // reuse); false when there is none.
    bool popReceived(SNetMsg& message) { return _recvQueue.pop(message); }
    size_t receivedCount() const { return _recvQueue.size(); }
    size_t sendCount() const { return _sendQueue.size(); }
    int32_t getState() const { return _state.load(std::memory_order_acquire); }
    GameInternalSocket* getSocket() const { return _socket; }

    // Socket events, from inside the handler's Select.
    void onConnected();
    void onConnectFailed();
    void onDisconnected();
    void onSocketDeleted(GameInternalSocket* socket);
    // Takes the message; the caller gets a spare buffer back in exchange.
    void onMessage(SNetMsg& message) { _recvQueue.push(message); }
    void onMalformedStream();

private:
    void setState(State state) { _state.store(state, std::memory_order_release); }
    void reportLoss(SNetMsg::Status status);
    void queueStatus(SNetMsg::Status status);
    void flushSendQueue();
    void clearQueues();

    fwsockets::SocketHandler _handler;
    GameInternalSocket* _socket = nullptr;
    NetMsgQueue _recvQueue;
    NetMsgQueue _sendQueue;
    std::atomic<int32_t> _state{kNotConnected};
    bool _failReported = false;
};
