#pragma once
// Carries out one request with libcurl on the calling thread (a worker of the HTTP client).

#include "engine/network/HttpResponse.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace engine {

struct HttpTransferSettings {
    int connectTimeoutSeconds = 30;
    // Longest time without a byte in either direction once connected.
    int readTimeoutSeconds = 60;
    size_t maxResponseBytes = 64u << 20;
    // PEM file of the authorities to trust instead of the system's; empty for the system's.
    std::string caFile;
    long maxRedirects = 5;
};

// Blocks until the answer, a failure or `cancelled`; never throws.
HttpResponse performHttpRequest(HttpRequest request, const HttpTransferSettings& settings,
                                const std::atomic<bool>& cancelled);

} // namespace engine
