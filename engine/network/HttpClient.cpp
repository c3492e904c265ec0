/*
 * Runs HTTP requests on background threads and hands the responses back on the main thread. send
 * queues a job for at most four workers, started on demand, while sendImmediate gives its job a
 * thread of its own; both kinds of thread go through run. Each job carries a copy of the settings
 * taken when it was sent, so the setters affect only later requests. The mutex guards the queue,
 * the idle count and the settings.
 */
#include "engine/network/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <curl/curl.h>

#include <algorithm>

namespace engine {

namespace {

constexpr size_t kMaxWorkers = 4;

HttpClient* g_instance = nullptr;

}

HttpClient* HttpClient::getInstance()
{
    if (!g_instance)
        g_instance = new HttpClient();
    return g_instance;
}

void HttpClient::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

// curl's global set-up is not thread-safe, so it happens here, before any worker exists.
HttpClient::HttpClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpClient::~HttpClient()
{
    std::list<ImmediateThread> immediates;
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex, so a worker cannot miss the wake-up between testing its condition
        // and going to sleep.
        _stopping = true;
        _cancelled.store(true);
        _queue.clear();
        immediates.swap(_immediates);
    }
    _wake.notify_all();
    // Joined without the mutex, because a waking worker must take it to see _stopping.
    for (std::thread& worker : _workers)
        worker.join();
    for (ImmediateThread& immediate : immediates)
        immediate.thread.join();
    // Has to wait until the last transfer thread has ended.
    curl_global_cleanup();
}

HttpTransferSettings HttpClient::currentSettings() const
{
    std::lock_guard lock(_mutex);
    return _settings;
}

void HttpClient::send(HttpRequest request)
{
    // currentSettings locks the mutex itself, so the copy is taken before the lock below.
    Job job{std::move(request), currentSettings()};
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(job));
    // With two busy workers a third is started; with four busy the job stays queued, and a worker
    // finds it when it next tests the queue, even without the notification.
    if (_idleWorkers > 0 || _workers.size() >= kMaxWorkers) {
        _wake.notify_one();
        return;
    }
    try {
        _workers.emplace_back(&HttpClient::workerLoop, this);
    } catch (const std::system_error& error) {
        log("HttpClient: cannot start a worker: %s", error.what());
        if (!_workers.empty()) {
            _wake.notify_one();
            return;
        }
        // No worker exists to take the job, so it is answered with an error. It is still the last
        // entry, as the mutex has been held since the push.
        failUnsent(std::move(_queue.back().request), error);
        _queue.pop_back();
    }
}

void HttpClient::sendImmediate(HttpRequest request)
{
    // Shared with the thread's lambda, so the request is still at hand in the catch block if the
    // thread cannot start.
    auto job = std::make_shared<Job>(Job{std::move(request), currentSettings()});
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(_mutex);
    reapFinishedImmediates();
    try {
        std::thread thread([this, job, done] {
            run(std::move(*job));
            // Comes last in the thread, so a join after seeing it waits only for the thread to
            // exit.
            done->store(true);
        });
        _immediates.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error& error) {
        log("HttpClient: cannot start a thread: %s", error.what());
        failUnsent(std::move(job->request), error);
    }
}

void HttpClient::failUnsent(HttpRequest request, const std::system_error& error)
{
    auto response = std::make_shared<HttpResponse>(std::move(request));
    response->setErrorBuffer(std::string("cannot start the request: ") + error.what());
    deliver(std::move(response));
}

// Called with the mutex held; a finished thread joins at once.
void HttpClient::reapFinishedImmediates()
{
    for (auto it = _immediates.begin(); it != _immediates.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = _immediates.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpClient::workerLoop()
{
    for (;;) {
        std::unique_lock lock(_mutex);
        ++_idleWorkers;
        // The condition is tested before sleeping, so jobs queued while this worker was busy are
        // picked up, and a spurious wake-up goes back to waiting.
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        --_idleWorkers;
        if (_stopping)
            return;
        Job job = std::move(_queue.front());
        _queue.pop_front();
        // The transfer runs unlocked, so that other threads can send and work meanwhile.
        lock.unlock();
        run(std::move(job));
    }
}

void HttpClient::run(Job job)
{
    auto response = std::make_shared<HttpResponse>(performHttpRequest(std::move(job.request), job.settings, _cancelled));
    // Cancelled by the shut-down: nobody is answered, but the request is still released on the
    // main thread.
    if (_cancelled.load()) {
        runOnMainThread([response = std::move(response)] {});
        return;
    }
    deliver(std::move(response));
}

// The response (with the request and its callback) ends its life on the main thread, so whatever
// the callback holds is released there too.
void HttpClient::deliver(std::shared_ptr<HttpResponse> response)
{
    runOnMainThread([response = std::move(response)] {
        if (const auto& callback = response->getHttpRequest().getResponseCallback())
            callback(*response);
    });
}

void HttpClient::setTimeoutForConnect(int seconds)
{
    std::lock_guard lock(_mutex);
    // Negative values are stored as 0, as for the read timeout.
    _settings.connectTimeoutSeconds = std::max(0, seconds);
}

int HttpClient::getTimeoutForConnect() const { return currentSettings().connectTimeoutSeconds; }

void HttpClient::setTimeoutForRead(int seconds)
{
    std::lock_guard lock(_mutex);
    _settings.readTimeoutSeconds = std::max(0, seconds);
}

int HttpClient::getTimeoutForRead() const { return currentSettings().readTimeoutSeconds; }

void HttpClient::setMaxResponseSize(size_t bytes)
{
    std::lock_guard lock(_mutex);
    _settings.maxResponseBytes = bytes;
}

size_t HttpClient::getMaxResponseSize() const { return currentSettings().maxResponseBytes; }

void HttpClient::setSslCaFile(const std::string& path)
{
    std::lock_guard lock(_mutex);
    _settings.caFile = path;
}

} // namespace engine
