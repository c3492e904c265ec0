#pragma once
// Native handlers of received messages, by message id; a base of the network manager.

#include <map>
#include <memory>

class MsgDecoder;

class CCallBack {
public:
    // A native consumer of one message id.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void OnMessage(MsgDecoder* decoder) = 0;
    };

    CCallBack() = default;
    virtual ~CCallBack() = default;
    CCallBack(const CCallBack&) = delete;
    CCallBack& operator=(const CCallBack&) = delete;

    // Replaces the handler of the id (null removes it).
    void SetHandler(int id, std::unique_ptr<Handler> handler);
    // Hands the decoder to the handler of the id; false when there is none.
    bool invoke(int id, MsgDecoder* decoder);

private:
    std::map<int, std::unique_ptr<Handler>> _handlers;
};
