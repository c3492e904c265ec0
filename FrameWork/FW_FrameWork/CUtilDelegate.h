#pragma once
// Small static helpers for the scripts: clock readings and bit arithmetic.

#include <cstdint>

class CUtilDelegate {
public:
    // Wall-clock milliseconds since 1970-01-01 UTC.
    static int64_t milliSecondNow();
    // Seconds since local midnight.
    static int SecondCurDay();
    static int bit_and(int a, int b) { return a & b; }
    // There is no clipboard on this platform: accepted and ignored.
    static int SetClipData(const char* text);
};
