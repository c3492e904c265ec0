#include "FrameWork/net/CASNet.h"

#include "FrameWork/net/GameInternalSocket.h"

CASNet::~CASNet() { disconnect(); }

int CASNet::connect(const std::string& host, uint16_t port)
{
    disconnect();
    _socket = new GameInternalSocket(_handler, this);
    _socket->SetDeleteByHandler(true);
    _handler.Add(_socket);
    if (!_socket->Open(host, port)) {
        // Never opened: the handler lets it go in its next Select, unreported.
        disconnect();
        return -1;
    }
    setState(kConnecting);
    return 0;
}

void CASNet::disconnect()
{
    clearQueues();
    if (_socket) {
        _socket->SetCloseAndDelete(true);
        _socket->Detach();
        _socket = nullptr;
        // The pump polls no more while not connected: the handler closes the socket now, or the
        // peer would see it open until the next connect.
        _handler.Select(0, 0);
    }
    setState(kNotConnected);
    _failReported = false;
}

void CASNet::update()
{
    if (_handler.GetCount() > 0)
        _handler.Select(0, 1000);
    if (getState() == kConnected)
        flushSendQueue();
}

void CASNet::onConnected()
{
    queueStatus(SNetMsg::kConnected);
    setState(kConnected);
}

void CASNet::onConnectFailed() { reportLoss(SNetMsg::kConnectFailed); }

void CASNet::onDisconnected() { reportLoss(SNetMsg::kDisconnected); }

void CASNet::onMalformedStream() { reportLoss(SNetMsg::kDisconnected); }

void CASNet::onSocketDeleted(GameInternalSocket* socket)
{
    if (socket != _socket)
        return;
    _socket = nullptr;
    setState(kNotConnected);
    if (_failReported)
        return;
    clearQueues();
    queueStatus(SNetMsg::kDisconnected);
}

void CASNet::reportLoss(SNetMsg::Status status)
{
    _failReported = true;
    setState(kNotConnected);
    queueStatus(status);
}

void CASNet::queueStatus(SNetMsg::Status status)
{
    SNetMsg message = SNetMsg::makeStatus(status);
    _recvQueue.push(message);
}

void CASNet::flushSendQueue()
{
    while (!_sendQueue.empty() && _socket) {
        const SNetMsg& message = _sendQueue.front();
        // A refusal means the socket is closing: its loss is reported by the next poll, and the
        // rest waits for the next connect to discard it.
        if (!_socket->SendBuf(message.bytes.get(), static_cast<size_t>(message.length), 0))
            return;
        _sendQueue.popFront();
    }
}

void CASNet::clearQueues()
{
    _recvQueue.clear();
    _sendQueue.clear();
}
