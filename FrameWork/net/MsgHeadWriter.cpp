#include "FrameWork/net/MsgHeadWriter.h"

#include "FrameWork/net/MsgTags.h"
#include "engine/base/Log.h"

void MsgHeadWriter::Push(uint8_t tag)
{
    if (_finished) {
        engine::log("MsgHeadWriter::Push tag %d after the end of the tags", tag);
        return;
    }
    _pending[_pendingCount++] = tag & 0x0F;
    if (_pendingCount == 2) {
        const uint8_t packed = static_cast<uint8_t>(_pending[0] << 4 | _pending[1]);
        _packed.Write(&packed, 1, 1);
        _pendingCount = 0;
    }
}

void MsgHeadWriter::finish()
{
    if (_finished)
        return;
    // A lone pending tag shares its byte with the end tag; otherwise the end is a byte 0xFF.
    const int ends = _pendingCount == 1 ? 1 : 2;
    for (int i = 0; i < ends; ++i)
        Push(msgwire::kTagEnd);
    _finished = true;
}

std::string MsgHeadWriter::GetData()
{
    finish();
    return std::string(reinterpret_cast<const char*>(_packed.GetData()), _packed.GetLength());
}

int MsgHeadWriter::GetDataSize()
{
    finish();
    return _packed.GetLength();
}

void MsgHeadWriter::Reset()
{
    _pendingCount = 0;
    _packed = CDataWriteBuff();
    _finished = false;
}
