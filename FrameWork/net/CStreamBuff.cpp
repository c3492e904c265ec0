/*
 * Fills and empties the byte block of a stream. Both ways of filling end in AssignBytes, which
 * replaces the old content with a copy.
 */
#include "FrameWork/net/CStreamBuff.h"

#include "engine/base/Log.h"

CStreamBuff* CStreamBuff::createWithBytes(const void* bytes, size_t size)
{
    auto* stream = new CStreamBuff();
    stream->AssignBytes(bytes, size);
    stream->autorelease();
    return stream;
}

void CStreamBuff::InitByCopyData(int size, const std::string& bytes)
{
    // A negative size counts as zero and leaves the stream empty.
    size_t n = size > 0 ? static_cast<size_t>(size) : 0;
    if (n > bytes.size()) {
        engine::log("CStreamBuff::InitByCopyData %d bytes asked, %zu given", size, bytes.size());
        n = bytes.size();
    }
    AssignBytes(bytes.data(), n);
}

void CStreamBuff::AssignBytes(const void* bytes, size_t size)
{
    _bytes.assign(static_cast<const char*>(bytes), size);
}

void CStreamBuff::Clear(size_t keptCapacity)
{
    // clear() alone would keep the capacity; swapping with an empty temporary frees the storage.
    if (_bytes.capacity() > keptCapacity)
        std::string().swap(_bytes);
    else
        _bytes.clear();
}
