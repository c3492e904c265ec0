#pragma once
// The game connection's TCP socket: cuts the byte stream into messages by their 2-byte length.

#include "FrameWork/net/SNetMsg.h"
#include "sockets/TcpSocket.h"

#include <cstdint>

class CASNet;

class GameInternalSocket : public fwsockets::TcpSocket {
public:
    static constexpr size_t kBufferSize = 65536;

    GameInternalSocket(fwsockets::SocketHandler& handler, CASNet* owner);
    // Later events of this socket are no longer reported (the connection was closed on purpose).
    void Detach() { _owner = nullptr; }
    CASNet* GetOwner() const { return _owner; }

protected:
    void OnConnect() override;
    void OnConnectFailed() override;
    void OnDisconnect() override;
    void OnDelete() override;
    void OnRead() override;

private:
    // The message whose length field was read, once all its bytes are in the input buffer.
    void takeMessage();
    // A length field below the header size can never be framed again: the connection ends.
    void rejectLength();

    CASNet* _owner;
    bool _waitingForRest = false;
    uint16_t _expectedSize = 0;
    unsigned char _lengthBytes[2] = {};
    // The message being taken; its buffer trades places with a spare one of the receive queue.
    SNetMsg _message;
};
