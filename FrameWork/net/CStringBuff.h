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

private:
    std::string _text;
};
