#pragma once
// The process-wide facade of the game connection: connect, send, poll, and the disconnect callback.

#include "FrameWork/net/CASNet.h"

#include <cstdint>
#include <memory>
#include <string>

// Called under the network manager's one lock, except NotifyDisconnect, which runs the callback.
class CGameSocket {
public:
    using DisconnectCallback = void (*)(int resultCode);

    static CGameSocket* GetInstance();
    // Deletes the facade, and with it the queues, the socket handler and the socket.
    static void DestroyInstance();
    static bool HasInstance();

    // CASNet::connect; the result code becomes 0 when the attempt started.
    int Connect(const std::string& host, uint16_t port);
    void DisConnect();
    // Queues a copy of the bytes (also while not connected, for the next connect to discard);
    // returns the result code, which turns -1 when the connection is down.
    int Send(const char* bytes, uint32_t length);
    // Polls the connection and writes out the send queue. True when the connection is down
    // afterwards: the result code is then -1 and NotifyDisconnect is due.
    bool Update();
    void NotifyDisconnect();

    // -1 not connected, 0 connecting, 1 connected.
    int getConnectState() const { return _net->getState() - 1; }
    int GetResultCode() const { return _resultCode; }
    void SetDisconnectCallback(DisconnectCallback callback) { _disconnectCallback = callback; }
    CASNet& GetNet() { return *_net; }

private:
    CGameSocket() = default;

    int _resultCode = -1;
    DisconnectCallback _disconnectCallback = nullptr;
    std::unique_ptr<CASNet> _net = std::make_unique<CASNet>();
};
