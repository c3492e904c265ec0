/*
 * Cuts the incoming stream into whole messages and forwards connection events to the owner while
 * one is attached. OnRead alternates between waiting for a length and waiting for the rest; that
 * state lives in members, so a message split over several reads continues where it stopped.
 */
#include "FrameWork/net/GameInternalSocket.h"

#include "FrameWork/net/CASNet.h"
#include "FrameWork/net/MsgTags.h"
#include "FrameWork/net/NetByteOrder.h"
#include "FrameWork/net/SNetMsg.h"
#include "engine/base/Log.h"

GameInternalSocket::GameInternalSocket(fwsockets::SocketHandler& handler, CASNet* owner)
    : TcpSocket(handler, kBufferSize, kBufferSize), _owner(owner)
{
}

void GameInternalSocket::OnConnect()
{
    if (_owner)
        _owner->onConnected();
}

void GameInternalSocket::OnConnectFailed()
{
    if (_owner)
        _owner->onConnectFailed();
}

void GameInternalSocket::OnDisconnect()
{
    if (_owner)
        _owner->onDisconnected();
}

void GameInternalSocket::OnDelete()
{
    if (_owner)
        _owner->onSocketDeleted(this);
}

void GameInternalSocket::OnRead()
{
    fwsockets::ByteBuffer& input = GetInput();
    while (!CloseAndDelete()) {
        if (_waitingForRest) {
            // The length counts its own two bytes, which are already consumed: a length of 9 waits
            // for 7 more.
            if (input.GetLength() < size_t(_expectedSize) - 2)
                return;
            takeMessage();
            _waitingForRest = false;
            continue;
        }
        if (input.GetLength() <= 1)
            return;
        input.Read(reinterpret_cast<char*>(_lengthBytes), 2);
        _expectedSize = static_cast<uint16_t>(msgwire::loadBigEndian(_lengthBytes, 2));
        // This minimum also keeps the subtraction of 2 from wrapping below zero.
        if (_expectedSize < msgwire::kHeaderSize) {
            rejectLength();
            return;
        }
        _waitingForRest = true;
    }
}

void GameInternalSocket::takeMessage()
{
    char* bytes = _message.resize(_expectedSize);
    // The length bytes are put back in front, so the owner receives the message with its full
    // header.
    bytes[0] = static_cast<char>(_lengthBytes[0]);
    bytes[1] = static_cast<char>(_lengthBytes[1]);
    GetInput().Read(bytes + 2, size_t(_expectedSize) - 2);
    if (_owner)
        _owner->onMessage(_message);
    else
        Handler()->LogError(this, "reciveProc", 0, "only recive msg", fwsockets::LogLevel::Error);
}

void GameInternalSocket::rejectLength()
{
    engine::log("GameInternalSocket: message length %d below 5, closing the connection", _expectedSize);
    _waitingForRest = false;
    SetCloseAndDelete(true);
    if (_owner)
        _owner->onMalformedStream();
}
