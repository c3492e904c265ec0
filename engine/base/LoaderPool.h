#pragma once
// The loader threads: a small pool (its size from the core count) that decodes and prepares
// pictures and sounds. Jobs run in submission order as threads come free; what they produce
// reaches the main thread through its queue. Work is submitted through a LoaderGroup, which its
// owner can cancel and wait for, so no job of an owner outlives it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class LoaderPool {
public:
    static LoaderPool& getInstance();
    // Waits for the running jobs, drops the waiting ones and joins the threads.
    static void destroyInstance();
    // One thread fewer than the cores (the main thread keeps one), at least 1, at most 4.
    static size_t defaultThreadCount();

    explicit LoaderPool(size_t threads = defaultThreadCount());
    ~LoaderPool();
    LoaderPool(const LoaderPool&) = delete;
    LoaderPool& operator=(const LoaderPool&) = delete;

    size_t getThreadCount() const { return _threadCount; }
    // Any thread. The threads start with the first job.
    void submit(std::function<void()> job);

private:
    void run();

    size_t _threadCount;
    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::function<void()>> _jobs;
    bool _quit = false;
};

// The jobs of one owner. Cancelling drops its jobs that have not started and waits for the ones
// running; the destructor cancels.
class LoaderGroup {
public:
    LoaderGroup();
    ~LoaderGroup() { cancelAndWait(); }
    LoaderGroup(const LoaderGroup&) = delete;
    LoaderGroup& operator=(const LoaderGroup&) = delete;

    void submit(std::function<void()> job);
    void cancelAndWait();

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace engine
