#pragma once
// Byte strings written as hex ("00 0D 2B") for the codec tests, and the encoder's output as one.

#include "FrameWork/net/MsgCoder.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace codectest {

inline std::string hex(const std::string& text)
{
    std::string bytes;
    std::istringstream in(text);
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

inline std::string toHex(const std::string& bytes)
{
    std::string text;
    char part[4];
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", c);
        text += part;
    }
    return text;
}

// The message the shared encoder holds now, laid out with the given protocol and sequence.
inline std::string encoded(uint16_t protocol = 11015, uint8_t sequence = 0)
{
    uint32_t length = 0;
    const char* bytes = MsgCoder::GetInstance()->ToBinary(protocol, sequence, length);
    return bytes ? std::string(bytes, length) : std::string();
}

} // namespace codectest
