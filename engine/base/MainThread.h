#pragma once
// Functions handed to the main thread by other threads, run at the start of the next frame.

#include <cstdint>
#include <functional>

namespace engine {

// Any thread: queue a function for the main thread.
void runOnMainThread(std::function<void()> function);
// Main thread: runs everything queued so far (functions queued while running wait for the next
// call). Returns how many ran. The director calls it at the start of every frame.
size_t drainMainThreadQueue();
// How many drains have started (one per frame): lets per-frame budgets tell frames apart.
uint64_t mainThreadDrainCount();
// The thread that first drained the queue, or the one that called markMainThread().
void markMainThread();
bool isMainThread();

} // namespace engine
