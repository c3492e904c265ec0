#pragma once
// Byte order of server messages: big-endian on the wire, assembled byte by byte.

#include <bit>
#include <cstdint>

// Host order <-> big-endian for 64-bit values.
constexpr uint64_t hl64ton(uint64_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(value);
    return value;
}
constexpr uint64_t ntohl64(uint64_t value) { return hl64ton(value); }

namespace msgwire {

// The low `width` bytes of value, most significant first (width 1 to 8).
[[gnu::always_inline]] inline void storeBigEndian(unsigned char* out, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(value);
        value >>= 8;
    }
}

inline uint64_t loadBigEndian(const unsigned char* in, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | in[i];
    return value;
}

} // namespace msgwire
