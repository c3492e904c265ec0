/*
 * Scrambles x with wrapping unsigned arithmetic, then scales 31 bits to a float.
 */
#include "FrameWork/FW_GameScene/Noise1.h"

#include <cstdint>

float Noise1(unsigned x)
{
    uint32_t n = x;
    n = (n << 13) ^ n;
    const uint32_t hashed = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
    // Input 0 hashes to 1376312589, giving about -0.28.
    return static_cast<float>(1.0 - static_cast<double>(hashed) / 1073741824.0);
}
