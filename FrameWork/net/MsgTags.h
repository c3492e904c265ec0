#pragma once
// The 4-bit type tags of a server message and the limits of what the format can express.

#include <cstddef>
#include <cstdint>

namespace msgwire {

enum Tag : uint8_t {
    kTagZero = 0,
    kTagInt8 = 1,
    kTagInt16 = 2,
    kTagInt24 = 3,
    kTagInt32 = 4,
    kTagEmptyString = 5,
    kTagString8 = 6,
    kTagString16 = 7,
    kTagEmptyList = 10,
    kTagList = 11,
    kTagStream = 12,
    kTagInt48 = 13,
    kTagEnd = 15,
};

// Length, sequence byte and protocol.
constexpr size_t kHeaderSize = 5;
// The 2-byte length field counts the whole message.
constexpr size_t kMaxMessageSize = 65535;
constexpr size_t kMaxStringSize = 65535;
constexpr int kMaxListCount = 65535;
constexpr int kMaxFieldCount = 255;

} // namespace msgwire
