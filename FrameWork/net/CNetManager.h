#pragma once
// The process-wide network manager the scripts talk to: connect, send, the per-frame message pump,
// pacing and skip rules, the ring of kept messages, and the background connection attempt.

#include "FrameWork/net/CCallBack.h"
#include "FrameWork/net/NetMsgCache.h"
#include "FrameWork/net/SNetMsg.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

class CGameSocket;
class MsgCoder;

// Main thread only, except the background attempt, which shares connectLock with every use of
// the connection; script handlers are always called on the main thread, never under the lock.
class CNetManager : public CCallBack {
public:
    // Created on first use (the constructor runs Init).
    static CNetManager* Instance();
    static void purgeCNetManagerInstance();

    // Creates the socket facade and takes the encoder when not yet done; installs the disconnect
    // callback. Again after Destroy, it brings the manager back.
    void Init();
    // Ends the background attempt, closes the connection, deletes the facade and the encoder.
    void Destroy();

    // 0 when the attempt started (the outcome follows as a status message), -1 otherwise.
    int Connect(const std::string& host, int port);
    // Connect to the address of the last AsynConnectByLuaCallback, then onAsynConnect(result).
    int AsynConnect();
    // Stores the address and connects on a background thread; the handler of
    // SetAsyncConnLuaCallback gets the result on the main thread, in the next ReceiveMsg.
    void AsynConnectByLuaCallback(const std::string& host, int port);
    void SetAsyncConnLuaCallback(int handler);
    void onAsynConnect(int result);
    // Closes without a status message and without calling the disconnect handler.
    void DisConnet();
    // -1 not connected, 0 connecting, 1 connected.
    int GetConnectState() const;

    // Sends the encoder's message; keep gives it the next sequence number (1 to 255) and keeps a
    // copy for SendNetCaches. 0, or -1 once the connection was found down.
    int SendMsg(int id) { return SendMsg(id, false); }
    int SendMsg(int id, bool keep);
    // Builds the message with the next sequence number into lastMessage, without sending it.
    void TestSendMsg(int id);
    // The per-frame pump (once per frame, on the main thread): polls the connection, writes out
    // the send queue and dispatches a bounded number of received messages. -1 when not connected.
    int ReceiveMsg();

    void SetMsgCallBack(int handler) { _msgHandler = handler; }
    void SetDisConnectCallBack(int handler) { _disconnectHandler = handler; }
    void notifyDisConnect();

    void PushSkipMsg(int id) { _skipIds.insert(static_cast<uint16_t>(id)); }
    void PushUnBreakMsg(int id) { _unbreakIds.insert(static_cast<uint16_t>(id)); }
    void setStepNum(int n) { _stepNum = n; }
    void setSkipNum(int n) { _skipNum = n; }

    void CleanNetCaches() { _cache.Clear(); }
    // Resends the kept messages that follow lastSeq, with the sequence bytes they first had.
    void SendNetCaches(int lastSeq);

    // 0 no message log, 1 engine log and log file, 2 engine log only, 3 log file only.
    void logOpen(int mode) { _logMode = mode; }
    void processLog(int id, const std::string& text);

    // Native helpers: the last message built by SendMsg or TestSendMsg, and its length.
    const char* GetLastMessage() const { return _lastMessage; }
    uint32_t GetLastMessageLength() const { return _lastMessageLength; }
    int GetSequence() const { return _sequence; }
    const NetMsgCache& GetNetCaches() const { return _cache; }
    // True once a background attempt has finished (or when none was started).
    bool IsAsyncConnectDone() const { return _asyncConnectDone.load(); }

private:
    CNetManager();
    ~CNetManager() override;

    // Both under connectLock.
    int connectLocked(const std::string& host, int port);
    int connectStoredAddress();
    // The body of the background thread.
    void runBackgroundConnect();
    void joinConnectThread();
    // Main thread: hands a finished background attempt's result to the script handler.
    void deliverAsyncResult();
    // Builds the encoder's message into lastMessage; false when the content was refused.
    bool buildMessage(int id, uint8_t sequence);
    uint8_t nextSequence() const { return static_cast<uint8_t>(_sequence >= 255 ? 1 : _sequence + 1); }
    int dispatchLimit(size_t queued) const;
    void dispatchReceived(size_t queued);
    bool popReceived();
    void dispatchOne();
    static void onSocketDisconnected(int resultCode);

    int _sequence = 0;
    int _msgHandler = -1;
    int _disconnectHandler = 0;
    const char* _lastMessage = nullptr;
    uint32_t _lastMessageLength = 0;
    int _logMode = 1;
    CGameSocket* _socket = nullptr;
    MsgCoder* _coder = nullptr;
    int _asyncConnectHandler = -1;
    std::thread _connectThread;
    std::atomic<bool> _asyncConnectDone{true};
    std::optional<int> _asyncResult;
    std::mutex _connectLock;
    NetMsgCache _cache;
    std::set<uint16_t> _skipIds;
    std::set<uint16_t> _unbreakIds;
    // The message being dispatched; its buffer trades places with the receive queue's.
    SNetMsg _received;
    int _stepNum = 5;
    int _skipNum = 15;
};
