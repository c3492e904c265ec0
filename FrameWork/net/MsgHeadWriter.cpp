#include "FrameWork/net/MsgHeadWriter.h"

#include "FrameWork/net/MsgTags.h"
#include "engine/base/Log.h"

void MsgHeadWriter::refusePush(uint8_t tag) const
{
    engine::log("MsgHeadWriter::Push tag %d after the end of the tags", tag);
}

void MsgHeadWriter::finish()
{
    if (_finished)
        return;
    // A lone pending tag shares its byte with the end tag; otherwise the end is a byte 0xFF.
    Push(msgwire::kTagEnd);
    if (_pendingCount == 1)
        Push(msgwire::kTagEnd);
    _finished = true;
}

std::string MsgHeadWriter::GetData()
{
    finish();
    return std::string(_packed.begin(), _packed.end());
}

int MsgHeadWriter::GetDataSize()
{
    finish();
    return static_cast<int>(_packed.size());
}

void MsgHeadWriter::Reset()
{
    _pendingCount = 0;
    _packed.clear();
    _finished = false;
}
