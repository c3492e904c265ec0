#pragma once
// A contiguous byte FIFO: a socket's input and output buffers.

#include <cstddef>
#include <vector>

namespace fwsockets {

class ByteBuffer {
public:
    // capacity: the bytes held without growing. Input buffers never grow (the socket reads at most
    // GetSpace() bytes); output buffers grow on Append so no byte handed to SendBuf is lost.
    explicit ByteBuffer(size_t capacity);

    size_t GetLength() const { return _end - _begin; }
    size_t GetCapacity() const { return _storage.size(); }
    // Bytes that still fit without growing.
    size_t GetSpace() const { return _storage.size() - GetLength(); }

    // Copies n bytes out and removes them; false (nothing read) when fewer than n are held.
    bool Read(char* destination, size_t n);
    // Copies n bytes out without removing them; false when fewer than n are held.
    bool Peek(char* destination, size_t n) const;
    // Drops up to n bytes from the front.
    void Remove(size_t n);
    void Append(const char* source, size_t n);
    void Clear() { _begin = _end = 0; }

    // The held bytes, contiguous.
    const char* Data() const { return _storage.data() + _begin; }
    // A contiguous writable area of at least n bytes after the held ones (growing if needed);
    // CommitAppend(k) then makes k of them part of the buffer.
    char* PrepareAppend(size_t n);
    void CommitAppend(size_t n) { _end += n; }

private:
    void makeRoomAtEnd(size_t n);

    std::vector<char> _storage;
    size_t _begin = 0;
    size_t _end = 0;
};

} // namespace fwsockets
