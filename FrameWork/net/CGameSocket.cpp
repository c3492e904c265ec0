/*
 * Keeps a result code next to the connection's own state: 0 once an attempt starts, -1 when a
 * disconnect, a send or a poll finds the connection down. Update only reports the loss;
 * NotifyDisconnect runs the callback as a separate step, so the caller can release its lock in
 * between.
 */
#include "FrameWork/net/CGameSocket.h"

namespace {
CGameSocket* g_gameSocket = nullptr;
}

CGameSocket* CGameSocket::GetInstance()
{
    if (!g_gameSocket)
        g_gameSocket = new CGameSocket();
    return g_gameSocket;
}

void CGameSocket::DestroyInstance()
{
    delete g_gameSocket;
    g_gameSocket = nullptr;
}

bool CGameSocket::HasInstance() { return g_gameSocket != nullptr; }

int CGameSocket::Connect(const std::string& host, uint16_t port)
{
    const int result = _net->connect(host, port);
    // An attempt that fails to start leaves the earlier result code unchanged.
    if (result == 0)
        _resultCode = 0;
    return result;
}

void CGameSocket::DisConnect()
{
    _net->disconnect();
    _resultCode = -1;
}

int CGameSocket::Send(const char* bytes, uint32_t length)
{
    if (_net->getState() == CASNet::kNotConnected)
        _resultCode = -1;
    _net->send(bytes, static_cast<int32_t>(length));
    return _resultCode;
}

bool CGameSocket::Update()
{
    _net->update();
    if (_net->getState() != CASNet::kNotConnected)
        return false;
    _resultCode = -1;
    return true;
}

void CGameSocket::NotifyDisconnect()
{
    if (_disconnectCallback)
        _disconnectCallback(_resultCode);
}
