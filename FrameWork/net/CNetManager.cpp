/*
 * Drives the connection for the scripts. Outgoing messages are built in the shared encoder, queued
 * on the socket under the connection lock and, if kept, copied to the cache. Each ReceiveMsg first
 * delivers a finished background result, then polls the socket, reports a loss, and dispatches a
 * limited batch to native handlers and the script. The lock is a plain mutex, so it is released
 * before any script or native handler runs: a handler may call back into Connect or SendMsg, which
 * take it again.
 */
#include "FrameWork/net/CNetManager.h"

#include "FrameWork/FW_Util/LogUtil.h"
#include "FrameWork/net/CGameSocket.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"
#include "FrameWork/net/SNetMsg.h"
#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCall.h"

#include <system_error>

namespace {

CNetManager* g_netManager = nullptr;
// The address of the background connection attempt, under connectLock.
std::string g_asyncHost;
int g_asyncPort = 0;


} // namespace

CNetManager* CNetManager::Instance()
{
    if (!g_netManager)
        g_netManager = new CNetManager();
    return g_netManager;
}

void CNetManager::purgeCNetManagerInstance()
{
    delete g_netManager;
    g_netManager = nullptr;
}

CNetManager::CNetManager() { Init(); }

CNetManager::~CNetManager() { Destroy(); }

void CNetManager::Init()
{
    if (!_socket)
        _socket = CGameSocket::GetInstance();
    if (!_coder)
        _coder = MsgCoder::GetInstance();
    _socket->SetDisconnectCallback(&CNetManager::onSocketDisconnected);
}

void CNetManager::Destroy()
{
    // The join comes first because the background thread uses this object and its socket; deleting
    // the socket while it runs would leave it a dangling pointer.
    joinConnectThread();
    DisConnet();
    _asyncResult.reset();
    if (_socket) {
        CGameSocket::DestroyInstance();
        _socket = nullptr;
    }
    if (_coder) {
        MsgCoder::DestroyInstance();
        _coder = nullptr;
    }
    // This pointer leads into the encoder's output area, so it must not outlive the encoder
    // deleted above.
    _lastMessage = nullptr;
    _lastMessageLength = 0;
}

void CNetManager::onSocketDisconnected(int)
{
    if (g_netManager)
        g_netManager->notifyDisConnect();
}

int CNetManager::Connect(const std::string& host, int port)
{
    std::lock_guard lock(_connectLock);
    return connectLocked(host, port);
}

int CNetManager::connectLocked(const std::string& host, int port)
{
    if (!_socket)
        return -1;
    engine::log("CNetManager Connect:%s,%d", host.c_str(), port);
    // Checked before the narrowing to 16 bits, where 65537 would silently become port 1.
    if (port < 1 || port > 65535) {
        engine::log("CNetManager Connect: port %d is not a TCP port", port);
        return -1;
    }
    return _socket->Connect(host, static_cast<uint16_t>(port));
}

int CNetManager::connectStoredAddress() { return connectLocked(g_asyncHost, g_asyncPort); }

int CNetManager::AsynConnect()
{
    int result;
    {
        std::lock_guard lock(_connectLock);
        result = connectStoredAddress();
    }
    onAsynConnect(result);
    return result;
}

void CNetManager::runBackgroundConnect()
{
    {
        std::lock_guard lock(_connectLock);
        _asyncResult = connectStoredAddress();
    }
    // Stored last, after the result is in place and the lock is free, so a main thread that sees
    // true finds the result ready.
    _asyncConnectDone.store(true);
}

void CNetManager::AsynConnectByLuaCallback(const std::string& host, int port)
{
    if (!_socket)
        return;
    engine::log("AsynConnectByLuaCallback");
    if (!_asyncConnectDone.load()) {
        engine::log("AsynConnectByLuaCallback: the previous attempt is still running");
        return;
    }
    // A finished thread stays joinable until it is joined, and assigning a new thread to a
    // joinable std::thread terminates the process.
    joinConnectThread();
    {
        std::lock_guard lock(_connectLock);
        g_asyncHost = host;
        g_asyncPort = port;
    }
    // Cleared before the thread starts. Cleared afterwards, it could overwrite the true stored by
    // a quick attempt, and every later call would be turned away as still running.
    _asyncConnectDone.store(false);
    try {
        _connectThread = std::thread(&CNetManager::runBackgroundConnect, this);
    } catch (const std::system_error& error) {
        // A thread that cannot start is treated as a failed attempt: -1 reaches the script through
        // deliverAsyncResult like any other result.
        engine::log("AsynConnectByLuaCallback: cannot start the connection thread: %s", error.what());
        _asyncResult = -1;
        _asyncConnectDone.store(true);
    }
}

void CNetManager::joinConnectThread()
{
    if (_connectThread.joinable())
        _connectThread.join();
}

// Handed over by the pump rather than through the engine's main-thread queue: the result lives
// and dies with the manager (nothing queued can outlive a purge), and it reaches the script before
// the status message of the same attempt.
void CNetManager::deliverAsyncResult()
{
    // The flag is also true when no attempt was ever made; the result is then empty and no handler
    // is called.
    if (!_asyncConnectDone.load())
        return;
    std::optional<int> result;
    {
        std::lock_guard lock(_connectLock);
        // Swapping with an empty optional takes the result out, so later frames do not deliver it
        // again.
        result.swap(_asyncResult);
    }
    if (result)
        onAsynConnect(*result);
}

void CNetManager::SetAsyncConnLuaCallback(int handler)
{
    engine::log("CNetManager SetAsyncConnLuaCallback %d", handler);
    _asyncConnectHandler = handler;
}

void CNetManager::onAsynConnect(int result)
{
    engine::callScriptWith(_asyncConnectHandler, 1, [result](engine::LuaStack& stack) { stack.pushInt(result); });
}

void CNetManager::DisConnet()
{
    if (!_socket)
        return;
    engine::log("CNetManager DisConnet");
    std::lock_guard lock(_connectLock);
    _socket->DisConnect();
}

int CNetManager::GetConnectState() const { return _socket ? _socket->getConnectState() : -1; }

bool CNetManager::buildMessage(int id, uint8_t sequence)
{
    if (!_coder)
        return false;
    // The returned bytes stay in the encoder's own storage, and only the low 16 bits of the id are
    // sent.
    _lastMessage = _coder->ToBinary(static_cast<uint16_t>(id), sequence, _lastMessageLength);
    if (!_lastMessage) {
        engine::log("CNetManager: message %d not sent, its content was refused", id);
        return false;
    }
    return true;
}

int CNetManager::SendMsg(int id, bool keep)
{
    // A refused message takes no sequence number, so the kept numbers stay gapless.
    const uint8_t sequence = keep ? nextSequence() : 0;
    if (!buildMessage(id, sequence))
        return -1;
    if (keep)
        _sequence = sequence;
    processLog(id, "Send");
    int result = -1;
    {
        std::lock_guard lock(_connectLock);
        if (_socket)
            result = _socket->Send(_lastMessage, _lastMessageLength);
    }
    // Kept whatever Send returned, so a message given to a dead connection can still go out
    // through SendNetCaches after a reconnect.
    if (keep)
        _cache.Add(sequence, _lastMessage, _lastMessageLength);
    return result;
}

void CNetManager::TestSendMsg(int id)
{
    if (id == 0)
        return;
    const uint8_t sequence = nextSequence();
    if (buildMessage(id, sequence))
        _sequence = sequence;
}

void CNetManager::SendNetCaches(int lastSeq)
{
    const NetMsgCache::Span span = _cache.After(lastSeq);
    // Held for the whole loop, so a background attempt cannot replace the connection halfway
    // through the resend.
    std::lock_guard lock(_connectLock);
    if (!_socket)
        return;
    for (int i = 0; i < span.count; ++i) {
        const NetMsgCache::Entry& entry = _cache.At(span.first + i);
        engine::log("####\nsend cacheMsg: %d\n####\n", entry.sequence);
        _socket->Send(entry.bytes, static_cast<uint32_t>(entry.length));
    }
}

int CNetManager::ReceiveMsg()
{
    // Comes before the state check: after a failed attempt the state is -1, and the early return
    // would keep the result from the script.
    deliverAsyncResult();
    if (GetConnectState() == -1)
        return -1;
    size_t queued = 0;
    {
        // A background attempt holding the lock is replacing the connection: nothing to poll.
        std::unique_lock lock(_connectLock, std::try_to_lock);
        if (!lock)
            return 0;
        // Asked again under the lock, because a background attempt may have changed the state
        // since the first check.
        if (!_socket || _socket->getConnectState() == -1)
            return -1;
        const bool lost = _socket->Update();
        // The count is taken while the lock is held and sets the pace for this whole call, even if
        // handlers change the queue meanwhile.
        queued = _socket->GetNet().receivedCount();
        lock.unlock();
        if (lost)
            _socket->NotifyDisconnect();
    }
    dispatchReceived(queued);
    return 0;
}

// Scales the batch with the backlog. With a step of 10, 12 queued messages give 5, 40 give 8 and
// 100 give 10.
int CNetManager::dispatchLimit(size_t queued) const
{
    const int fifth = static_cast<int>(static_cast<double>(queued) / 5.0);
    if (fifth > _stepNum)
        return _stepNum;
    return fifth > 4 ? fifth : 5;
}

// Locks for one message at a time, which leaves the connection free while that message is being
// handled.
bool CNetManager::popReceived()
{
    std::lock_guard lock(_connectLock);
    return _socket && _socket->GetNet().popReceived(_received);
}

// Any run of unbreakable messages plus at most one other, within the limit; skippable messages
// are dropped while the backlog is long and do not count.
void CNetManager::dispatchReceived(size_t queued)
{
    // Decided once per call, so skipping goes on even after the queue has shrunk. With the default
    // of 15, 16 queued messages are the first backlog. The signed comparison keeps a negative
    // setting meaningful.
    const bool backlog = static_cast<long long>(queued) > _skipNum;
    const int limit = dispatchLimit(queued);
    // The limit is tested before the pop; the other way round, a message would be taken off the
    // queue and lost when the limit is reached.
    for (int handled = 0; handled < limit && popReceived();) {
        const uint16_t protocol = _received.protocol();
        if (backlog && _skipIds.count(protocol))
            continue;
        ++handled;
        dispatchOne();
        if (!_unbreakIds.count(protocol))
            return;
    }
}

void CNetManager::dispatchOne()
{
    MsgDecoder* decoder = MsgDecoder::create();
    decoder->Decode(_received.bytes.get(), static_cast<size_t>(_received.length));
    const int protocol = decoder->GetProtocal();
    processLog(protocol, "Recv");
    // The script receives the same decoder object that a native handler has just used, so Reset
    // comes between the two.
    if (invoke(protocol, decoder))
        decoder->Reset();
    engine::callScriptWith(_msgHandler, 1,
                           [decoder](engine::LuaStack& stack) { stack.pushObject(decoder, "MsgDecoder"); });
}

void CNetManager::notifyDisConnect()
{
    engine::callScriptWith(_disconnectHandler, 0, [](engine::LuaStack&) {});
}

void CNetManager::processLog(int id, const std::string& text)
{
    if (_logMode == 1 || _logMode == 2)
        engine::log("======CNetManager:%s %d", text.c_str(), id);
    if (_logMode == 1 || _logMode == 3)
        CLogUtil::GetInstance()->log("%s %d\n", text.c_str(), id);
}
