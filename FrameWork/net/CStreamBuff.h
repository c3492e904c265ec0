#pragma once
// A block of bytes carried in a message as a zlib-compressed stream.

#include "engine/base/Ref.h"

#include <cstddef>
#include <string>

class CStreamBuff : public engine::Ref {
public:
    CStreamBuff() = default;
    // A new stream holding a copy of the bytes, in the autorelease pool.
    static CStreamBuff* createWithBytes(const void* bytes, size_t size);

    // Copies the first size bytes of bytes (fewer, with a log line, when bytes is shorter).
    void InitByCopyData(int size, const std::string& bytes);
    void AssignBytes(const void* bytes, size_t size);
    size_t capacity() const { return _bytes.capacity(); }
    // Empties the stream; storage above keptCapacity bytes is given back.
    void Clear(size_t keptCapacity);

    // The bytes, always followed by a zero byte (so a script reads them up to the first zero).
    const char* GetBuff() const { return _bytes.c_str(); }
    int GetSize() const { return static_cast<int>(_bytes.size()); }

private:
    std::string _bytes;
};
