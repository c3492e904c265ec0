#pragma once
// MD5 digests (RFC 1321) as 32 lowercase hexadecimal characters, for pack and update checks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMd5Util {
public:
    CMd5Util() = default;
    // Digest the bytes at once.
    explicit CMd5Util(std::string_view text);
    CMd5Util(const void* data, size_t length);

    // Feeding in pieces gives the digest of their concatenation; finalize() ends the input.
    void update(const void* data, size_t length);
    void finalize();

    // The digest as "%02x" per byte, or "" while nothing has been digested.
    std::string hexdigest() const;

    static std::string GetMd5CodeByString(std::string_view text);
    static std::string GetMd5CodeByDataBuff(const void* data, size_t length);

private:
    void transform(const unsigned char* block);

    uint32_t _state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t _bitCount = 0;
    unsigned char _block[64] = {};
    unsigned char _digest[16] = {};
    bool _finalized = false;
};
