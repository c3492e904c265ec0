#pragma once
// Sends HTTP requests on worker threads and hands every answer to its callback on the main thread.
//
// `send` queues a request for a small pool of workers; `sendImmediate` starts it at once on a
// thread of its own, so it never waits behind queued requests. TLS certificates and host names
// are always verified. Settings are taken when a request is sent.

#include "engine/network/HttpTransfer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

class HttpClient {
public:
    static HttpClient* getInstance();
    // Abandons what is queued, cancels what runs (its callback is never called) and joins the workers.
    static void destroyInstance();

    void send(HttpRequest request);
    void sendImmediate(HttpRequest request);

    // 0 leaves curl's own limit.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const;
    // Longest wait for the next byte once connected; 0 waits for ever.
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const;
    // A larger answer fails with an error instead of growing without bound.
    void setMaxResponseSize(size_t bytes);
    size_t getMaxResponseSize() const;
    // PEM file of the certificate authorities to trust instead of the system's; empty restores them.
    void setSslCaFile(const std::string& path);

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    struct Job {
        HttpRequest request;
        HttpTransferSettings settings;
    };
    struct ImmediateThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    HttpClient();
    ~HttpClient();

    HttpTransferSettings currentSettings() const;
    void workerLoop();
    void run(Job job);
    void deliver(std::shared_ptr<HttpResponse> response);
    void failUnsent(HttpRequest request, const std::system_error& error);
    void reapFinishedImmediates();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    HttpTransferSettings _settings;
    std::deque<Job> _queue;
    std::vector<std::thread> _workers;
    size_t _idleWorkers = 0;
    std::list<ImmediateThread> _immediates;
    bool _stopping = false;
    std::atomic<bool> _cancelled{false};
};

} // namespace engine
