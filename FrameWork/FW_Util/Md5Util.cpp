/*
 * Computes MD5 over input that may arrive in pieces. update runs transform on each full 64-byte
 * block and keeps the remainder in _block, while _bitCount records both the total length and,
 * through it, how full that block is. finalize feeds the padding and the length through the same
 * update, then copies the state out as the digest. After that, further input is ignored and
 * hexdigest has something to return.
 */
#include "FrameWork/FW_Util/Md5Util.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "the block words are loaded in host order");

// Picks bits: y where x has a 1, z where x has a 0. G does the same with z choosing between x and
// y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// The round function is a template argument, so all four rounds share this body. Sums wrap modulo
// 2^32, as the algorithm requires.
template <uint32_t (*Round)(uint32_t, uint32_t, uint32_t)>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a = b + std::rotl(a + Round(b, c, d) + x + t, s);
}

} // namespace

CMd5Util::CMd5Util(std::string_view text) : CMd5Util(text.data(), text.size()) {}

CMd5Util::CMd5Util(const void* data, size_t length)
{
    update(data, length);
    finalize();
}

void CMd5Util::update(const void* data, size_t length)
{
    if (_finalized || length == 0)
        return;
    const auto* input = static_cast<const unsigned char*>(data);
    // After 70 bytes, 6 are waiting here. Feeding 60 more takes 58 to complete the block,
    // transforms it, and leaves 2 for the copy at the end.
    size_t used = static_cast<size_t>((_bitCount / 8) % 64);
    _bitCount += static_cast<uint64_t>(length) * 8;

    if (used > 0) {
        const size_t take = std::min(length, 64 - used);
        std::memcpy(_block + used, input, take);
        input += take;
        length -= take;
        // The block is still short, so its bytes wait for the next update or for finalize.
        if (used + take < 64)
            return;
        transform(_block);
    }
    for (; length >= 64; input += 64, length -= 64)
        transform(input);
    if (length > 0)
        std::memcpy(_block, input, length);
}

void CMd5Util::finalize()
{
    if (_finalized)
        return;
    // The count is saved first because the padding goes through update, which would add to it.
    const uint64_t bits = _bitCount;
    static const unsigned char padding[64] = {0x80};
    const size_t used = static_cast<size_t>((bits / 8) % 64);
    // Padding stops 8 bytes short of a block boundary to leave room for the length. With 3 bytes
    // used it adds 53, reaching 56; with 60 used it adds 60, reaching 120 and so spilling into a
    // second block. At least one byte is added, and at most 64, the size of the array.
    update(padding, used < 56 ? 56 - used : 120 - used);
    unsigned char lengthBytes[8];
    std::memcpy(lengthBytes, &bits, 8);
    update(lengthBytes, 8);
    std::memcpy(_digest, _state, 16);
    // This must come last, since update does nothing once the flag is set.
    _finalized = true;
}

std::string CMd5Util::hexdigest() const
{
    if (!_finalized)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte comes first: 0xd4 gives 'd', then '4'.
        hex[2 * i] = digits[_digest[i] >> 4];
        hex[2 * i + 1] = digits[_digest[i] & 0x0f];
    }
    return hex;
}

std::string CMd5Util::GetMd5CodeByString(std::string_view text) { return CMd5Util(text).hexdigest(); }

std::string CMd5Util::GetMd5CodeByDataBuff(const void* data, size_t length)
{
    return CMd5Util(data, length).hexdigest();
}

void CMd5Util::transform(const unsigned char* block)
{
    uint32_t x[16];
    // Copying avoids reading words from the caller's pointer, which may not be aligned for them.
    std::memcpy(x, block, 64);
    uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];

    // Each step changes one variable, and the roles shift by one place each time, so the order of
    // the calls is part of the result. This round takes the words in sequence.
    step<F>(a, b, c, d, x[0], 0xd76aa478, 7);   step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
    step<F>(c, d, a, b, x[2], 0x242070db, 17);  step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
    step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);   step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
    step<F>(c, d, a, b, x[6], 0xa8304613, 17);  step<F>(b, c, d, a, x[7], 0xfd469501, 22);
    step<F>(a, b, c, d, x[8], 0x698098d8, 7);   step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
    step<F>(c, d, a, b, x[10], 0xffff5bb1, 17); step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
    step<F>(a, b, c, d, x[12], 0x6b901122, 7);  step<F>(d, a, b, c, x[13], 0xfd987193, 12);
    step<F>(c, d, a, b, x[14], 0xa679438e, 17); step<F>(b, c, d, a, x[15], 0x49b40821, 22);

    // Step i of this round, counted from 0, uses word (5i + 1) mod 16: 1, 6, 11, 0 and so on.
    step<G>(a, b, c, d, x[1], 0xf61e2562, 5);   step<G>(d, a, b, c, x[6], 0xc040b340, 9);
    step<G>(c, d, a, b, x[11], 0x265e5a51, 14); step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    step<G>(a, b, c, d, x[5], 0xd62f105d, 5);   step<G>(d, a, b, c, x[10], 0x02441453, 9);
    step<G>(c, d, a, b, x[15], 0xd8a1e681, 14); step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);   step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
    step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);  step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
    step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);  step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    step<G>(c, d, a, b, x[7], 0x676f02d9, 14);  step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Here the word is (3i + 5) mod 16: 5, 8, 11, 14, then 1.
    step<H>(a, b, c, d, x[5], 0xfffa3942, 4);   step<H>(d, a, b, c, x[8], 0x8771f681, 11);
    step<H>(c, d, a, b, x[11], 0x6d9d6122, 16); step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
    step<H>(a, b, c, d, x[1], 0xa4beea44, 4);   step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);  step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
    step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);  step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
    step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);  step<H>(b, c, d, a, x[6], 0x04881d05, 23);
    step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);   step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
    step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16); step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Here the word is 7i mod 16: 0, 7, 14, 5.
    step<I>(a, b, c, d, x[0], 0xf4292244, 6);   step<I>(d, a, b, c, x[7], 0x432aff97, 10);
    step<I>(c, d, a, b, x[14], 0xab9423a7, 15); step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
    step<I>(a, b, c, d, x[12], 0x655b59c3, 6);  step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    step<I>(c, d, a, b, x[10], 0xffeff47d, 15); step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
    step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);   step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    step<I>(c, d, a, b, x[6], 0xa3014314, 15);  step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
    step<I>(a, b, c, d, x[4], 0xf7537e82, 6);   step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
    step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);  step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

    // Adding to the old state, rather than replacing it, chains this block to those before it.
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}
