#include "FrameWork/net/MsgHeadWriter.h"

#include "FrameWork/net/MsgTags.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cstring>

void MsgHeadWriter::refusePush(uint8_t tag) const
{
    engine::log("MsgHeadWriter::Push tag %d after the end of the tags", tag);
}

void MsgHeadWriter::flushTags()
{
    const int tags = pendingTags();
    // The first tag goes to the high nibble of the first byte: the tags, moved to the top of the
    // register (the marker falls off), are written most significant byte first.
    const uint64_t bigEndian = hl64ton(tags == 0 ? 0 : _word << (64 - 4 * tags));
    if (_packed.size() < _packedSize + sizeof bigEndian)
        _packed.resize(std::max<size_t>(2 * _packed.size(), 64));
    std::memcpy(_packed.data() + _packedSize, &bigEndian, sizeof bigEndian);
    _packedSize += static_cast<size_t>(tags / 2);
    _word = kEmptyWord;
}

void MsgHeadWriter::finish()
{
    if (_finished)
        return;
    // A lone pending tag shares its byte with the end tag; otherwise the end is a byte 0xFF.
    append(msgwire::kTagEnd);
    if (pendingTags() % 2 == 1)
        append(msgwire::kTagEnd);
    flushTags();
    _finished = true;
}

std::string MsgHeadWriter::GetData()
{
    finish();
    return std::string(reinterpret_cast<const char*>(_packed.data()), _packedSize);
}

int MsgHeadWriter::GetDataSize()
{
    finish();
    return static_cast<int>(_packedSize);
}

void MsgHeadWriter::Reset()
{
    _word = kEmptyWord;
    _packedSize = 0;
    _finished = false;
}
