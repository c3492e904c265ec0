/*
 * Keeps a FIFO of bytes in one vector, held between _begin and _end: reads advance _begin, appends
 * advance _end. Space freed at the front is reclaimed when the buffer runs empty or an append no
 * longer fits behind _end.
 */
#include "sockets/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace fwsockets {

ByteBuffer::ByteBuffer(size_t capacity) : _storage(capacity) {}

bool ByteBuffer::Peek(char* destination, size_t n) const
{
    if (n > GetLength())
        return false;
    if (n > 0)
        std::memcpy(destination, Data(), n);
    return true;
}

bool ByteBuffer::Read(char* destination, size_t n)
{
    if (!Peek(destination, n))
        return false;
    Remove(n);
    return true;
}

void ByteBuffer::Remove(size_t n)
{
    _begin += std::min(n, GetLength());
    if (_begin == _end)
        Clear();
}

void ByteBuffer::Append(const char* source, size_t n)
{
    if (n == 0)
        return;
    std::memcpy(PrepareAppend(n), source, n);
    CommitAppend(n);
}

char* ByteBuffer::PrepareAppend(size_t n)
{
    if (_storage.size() - _end < n)
        makeRoomAtEnd(n);
    return _storage.data() + _end;
}

void ByteBuffer::makeRoomAtEnd(size_t n)
{
    // Move the held bytes to the front first; grow only when that is not enough.
    const size_t length = GetLength();
    if (_begin > 0) {
        std::memmove(_storage.data(), _storage.data() + _begin, length);
        _begin = 0;
        _end = length;
    }
    // With 8 bytes of storage, _begin 5 and _end 8, an append of 6 first moves 3 bytes to the
    // front; 5 free bytes are too few, so the storage grows to max(9, 16) = 16.
    if (_storage.size() - _end < n)
        _storage.resize(std::max(_end + n, _storage.size() * 2));
}

} // namespace fwsockets
