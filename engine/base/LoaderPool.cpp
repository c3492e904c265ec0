/*
 * Runs queued jobs on threads that are started one per submission until the limit is reached. A
 * group wraps each job so that it tests a shared cancelled flag before starting and is counted
 * while running. Cancelling sets the flag and waits for the count to reach zero; wrapped jobs
 * still queued then return without doing their work.
 */
#include "engine/base/LoaderPool.h"

#include <algorithm>

namespace engine {

namespace {

LoaderPool* g_pool = nullptr;

} // namespace

LoaderPool& LoaderPool::getInstance()
{
    if (!g_pool)
        g_pool = new LoaderPool();
    return *g_pool;
}

void LoaderPool::destroyInstance()
{
    delete g_pool;
    g_pool = nullptr;
}

size_t LoaderPool::defaultThreadCount()
{
    // hardware_concurrency may report 0 when the count is unknown, which gives 1 thread; 4 cores
    // give 3 and 16 give 4.
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
}

LoaderPool::LoaderPool(size_t threads) : _threadCount(std::max<size_t>(threads, 1)) {}

LoaderPool::~LoaderPool()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
        _jobs.clear();
    }
    _ready.notify_all();
    for (std::thread& thread : _threads)
        thread.join();
}

void LoaderPool::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(_mutex);
        if (_quit)
            return;
        _jobs.push_back(std::move(job));
        if (_threads.size() < _threadCount)
            _threads.emplace_back([this] { run(); });
    }
    _ready.notify_one();
}

void LoaderPool::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _ready.wait(lock, [this] { return _quit || !_jobs.empty(); });
            if (_quit)
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

// Shared with the wrapped jobs, because they can sit in the pool's queue after their group is
// destroyed.
struct LoaderGroup::State {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool cancelled = false;
};

LoaderGroup::LoaderGroup() : _state(std::make_shared<State>()) {}

void LoaderGroup::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(_state->mutex);
        if (_state->cancelled)
            return;
    }
    LoaderPool::getInstance().submit([state = _state, job = std::move(job)] {
        {
            std::lock_guard lock(state->mutex);
            if (state->cancelled)
                return;
            // Counted under the same lock as the flag test, so cancelAndWait either stops this job
            // or waits for it.
            ++state->running;
        }
        job();
        {
            std::lock_guard lock(state->mutex);
            --state->running;
        }
        state->idle.notify_all();
    });
}

// Must not be called from a job of this group: that job counts as running, so the wait would never
// end. Later submissions are dropped.
void LoaderGroup::cancelAndWait()
{
    std::unique_lock lock(_state->mutex);
    _state->cancelled = true;
    _state->idle.wait(lock, [this] { return _state->running == 0; });
}

} // namespace engine
