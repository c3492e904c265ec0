#pragma once
// Bounded waits for work that other threads hand to the main thread (tests).

#include <chrono>
#include <functional>

namespace testsupport {

// Drains the main-thread queue until the condition holds or the time-out passes; true if it held.
bool drainUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Drains the main-thread queue for the whole duration.
void drainFor(std::chrono::milliseconds duration);

} // namespace testsupport
