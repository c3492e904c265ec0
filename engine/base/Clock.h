#pragma once
// The one wall-clock time source (milliseconds); tests switch it to a manual clock they drive.

#include <cstdint>

namespace engine {

class Clock {
public:
    // Milliseconds since the Unix epoch, or the manual time while the manual clock is on.
    static int64_t nowMs();
    // Seconds since the Unix epoch (time of day), from the same source.
    static int64_t nowSeconds() { return nowMs() / 1000; }
    // Microseconds of a steady clock for measuring short spans (per-frame budgets); the manual
    // time in microseconds while the manual clock is on.
    static int64_t steadyMicros();

    static void useManual(int64_t startMs);
    static void advanceMs(int64_t ms);
    static void setMs(int64_t ms);
    static void useReal();
    static bool isManual();
};

// Turns the manual clock on for its lifetime (tests).
class ManualClockScope {
public:
    explicit ManualClockScope(int64_t startMs = 1'000'000) { Clock::useManual(startMs); }
    ~ManualClockScope() { Clock::useReal(); }
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;
};

} // namespace engine
