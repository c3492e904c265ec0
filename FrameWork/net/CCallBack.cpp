/*
 * Owns one handler per id and routes decoders to it.
 */
#include "FrameWork/net/CCallBack.h"

void CCallBack::SetHandler(int id, std::unique_ptr<Handler> handler)
{
    // A null handler unregisters the id, so invoke then returns false.
    if (handler)
        _handlers[id] = std::move(handler);
    else
        _handlers.erase(id);
}

bool CCallBack::invoke(int id, MsgDecoder* decoder)
{
    const auto found = _handlers.find(id);
    if (found == _handlers.end())
        return false;
    found->second->OnMessage(decoder);
    return true;
}
