#pragma once
// A string value of a received message, zero-terminated.

#include <cstddef>
#include <string>

class CStringBuff {
public:
    CStringBuff() = default;
    CStringBuff(const char* bytes, size_t size) : _text(bytes, size) {}

    // The bytes, followed by a zero byte.
    const char* GetData() const { return _text.c_str(); }
    // The string's length plus the terminator.
    int GetSize() const { return static_cast<int>(_text.size()) + 1; }

    // Replaces the content, in the storage already held when it is large enough.
    void assign(const char* bytes, size_t size) { _text.assign(bytes, size); }
    size_t capacity() const { return _text.capacity(); }
    // Empties the string; storage above keptCapacity bytes is given back.
    void clear(size_t keptCapacity)
    {
        if (_text.capacity() > keptCapacity)
            std::string().swap(_text);
        else
            _text.clear();
    }

private:
    std::string _text;
};
