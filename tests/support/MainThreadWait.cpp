/*
 * Drains the main-thread queue in a loop with short sleeps until a condition holds or a deadline
 * passes. It must run on the thread that is meant to execute the queued work.
 */
#include "support/MainThreadWait.h"

#include "engine/base/MainThread.h"

#include <thread>

namespace testsupport {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(2);
}

bool drainUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Drained before the condition is tested, so even a zero time-out runs the queue once.
        engine::drainMainThreadQueue();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void drainFor(std::chrono::milliseconds duration)
{
    // A condition that never holds makes the loop run to its deadline.
    drainUntil([] { return false; }, duration);
}

} // namespace testsupport
