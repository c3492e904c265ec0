/*
 * Serves wall and steady time from the system clocks, or both from one shared manual millisecond
 * count while a flag is on. Setting or advancing the count does not turn the flag on.
 */
#include "engine/base/Clock.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {
std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manualMs{0};
}

int64_t Clock::nowMs()
{
    if (g_manual.load(std::memory_order_acquire))
        return g_manualMs.load(std::memory_order_acquire);
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Clock::steadyMicros()
{
    if (g_manual.load(std::memory_order_acquire))
        return g_manualMs.load(std::memory_order_acquire) * 1000;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Clock::useManual(int64_t startMs)
{
    // The time goes in before the flag: a thread that sees the flag on then also sees this start
    // time, not an older one.
    g_manualMs.store(startMs, std::memory_order_release);
    g_manual.store(true, std::memory_order_release);
}

void Clock::advanceMs(int64_t ms) { g_manualMs.fetch_add(ms, std::memory_order_acq_rel); }
void Clock::setMs(int64_t ms) { g_manualMs.store(ms, std::memory_order_release); }
void Clock::useReal() { g_manual.store(false, std::memory_order_release); }
bool Clock::isManual() { return g_manual.load(std::memory_order_acquire); }

} // namespace engine
