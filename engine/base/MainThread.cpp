/*
 * Collects functions under a mutex and runs them in queue order on the thread that drains.
 */
#include "engine/base/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {
std::mutex g_queueMutex;
std::vector<std::function<void()>> g_queue;
std::thread::id g_mainThread;
bool g_mainThreadKnown = false;
uint64_t g_drains = 0;  // main thread only
}

void runOnMainThread(std::function<void()> function)
{
    std::lock_guard lock(g_queueMutex);
    g_queue.push_back(std::move(function));
}

uint64_t mainThreadDrainCount() { return g_drains; }

size_t drainMainThreadQueue()
{
    if (!g_mainThreadKnown)
        markMainThread();
    // Raised before the functions run, so they already read the new number.
    ++g_drains;
    std::vector<std::function<void()>> running;
    {
        std::lock_guard lock(g_queueMutex);
        // Swapping the queue out lets the functions run without the lock, so they can queue more
        // without deadlock.
        running.swap(g_queue);
    }
    for (auto& function : running)
        function();
    return running.size();
}

void markMainThread()
{
    g_mainThread = std::this_thread::get_id();
    g_mainThreadKnown = true;
}

// Until a main thread is known, every caller is told yes.
bool isMainThread() { return !g_mainThreadKnown || g_mainThread == std::this_thread::get_id(); }

} // namespace engine
