#pragma once
// Small static helpers for the scripts: clock readings, bit arithmetic and digests.

#include <cstdint>
#include <string>
#include <string_view>

class CUtilDelegate {
public:
    // Wall-clock milliseconds since 1970-01-01 UTC.
    static int64_t milliSecondNow();
    // Seconds since local midnight.
    static int SecondCurDay();
    static int bit_and(int a, int b) { return a & b; }
    // MD5 of the text's bytes as 32 lowercase hexadecimal characters.
    static std::string getMd5(std::string_view text);
    // There is no clipboard on this platform: accepted and ignored.
    static int SetClipData(const char* text);
};
