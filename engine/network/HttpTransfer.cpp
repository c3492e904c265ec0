/*
 * Runs one HTTP request as a blocking libcurl transfer and turns the outcome into a response.
 * performHttpRequest builds a TransferState on its stack and hands its address to curl; while
 * curl_easy_perform runs, the body, header and progress callbacks fill that state on the same
 * thread. A callback stops the transfer through its return value and leaves a flag behind, which
 * describeFailure later turns into a readable reason. Cancelling reaches a running transfer
 * through the shared atomic flag that the progress callback polls.
 */
#include "engine/network/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace engine {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The two overloads let one deleter serve both smart pointers; the pointer type picks the matching
// curl release function.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter>;

// What the transfer's callbacks collect and decide while curl runs.
struct TransferState {
    // Both references must outlive the transfer, as the callbacks read them until
    // curl_easy_perform returns.
    const HttpTransferSettings& settings;
    const std::atomic<bool>& cancelled;
    CURL* curl = nullptr;
    std::string body;
    std::vector<std::string> headers;
    SteadyClock::time_point started = SteadyClock::now();
    SteadyClock::time_point lastActivity = started;
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;
    // These flags record why a callback stopped curl, because curl's result code alone does not
    // tell the reasons apart.
    bool bodyTooLarge = false;
    bool stalled = false;
    bool wasCancelled = false;
};

// Returning a count other than the one received makes curl abort with a write error; that is how
// an oversized body ends. The limit is checked before appending, so the body never grows past
// maxResponseBytes: with a limit of 100 and 90 bytes held, a block of 10 fits and one of 11
// aborts.
size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    if (state.body.size() + bytes > state.settings.maxResponseBytes) {
        state.bodyTooLarge = true;
        return 0;
    }
    state.body.append(data, bytes);
    return bytes;
}

// Each answer of a redirect chain starts with its status line; only the last answer's headers stay.
size_t collectHeader(char* data, size_t size, size_t count, void* user)
{
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Clearing here drops the headers of a redirect before those of the next answer arrive; the
    // status line itself becomes the first entry.
    if (line.rfind("HTTP/", 0) == 0)
        state.headers.clear();
    // The blank line that ends a header block is empty after trimming and is not stored.
    if (!line.empty())
        state.headers.push_back(std::move(line));
    return bytes;
}

// Until the connection stands only the connect time-out applies, so the read time-out counts from
// the later of the connection and the last byte moved.
bool readTimedOut(TransferState& state, SteadyClock::time_point now)
{
    curl_off_t connectMicros = 0;
    curl_easy_getinfo(state.curl, CURLINFO_CONNECT_TIME_T, &connectMicros);
    // A connect time of 0 means there is no connection yet, so the latest moment allowed for
    // connecting stands in for it. With 30 s to connect and 60 s to read, this check cannot trip
    // before 90 s. Once connected after 2 s with the last byte at 10 s, it trips after 70 s.
    const auto connectedAt = connectMicros > 0
        ? state.started + std::chrono::microseconds(connectMicros)
        : state.started + std::chrono::seconds(state.settings.connectTimeoutSeconds);
    const auto quietSince = std::max(state.lastActivity, connectedAt);
    return now - quietSince > std::chrono::seconds(state.settings.readTimeoutSeconds);
}

// curl calls this regularly, also while no data moves, which is what lets a silent transfer be
// cancelled or timed out. A non-zero return aborts the transfer.
int watchProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto& state = *static_cast<TransferState*>(user);
    if (state.cancelled.load()) {
        state.wasCancelled = true;
        return 1;
    }
    const auto now = SteadyClock::now();
    // Any change of the totals counts as activity, also a fall when curl starts counting anew.
    if (downloaded != state.downloaded || uploaded != state.uploaded) {
        state.downloaded = downloaded;
        state.uploaded = uploaded;
        state.lastActivity = now;
    }
    if (state.settings.readTimeoutSeconds > 0 && readTimedOut(state, now)) {
        state.stalled = true;
        return 1;
    }
    return 0;
}

HeaderList buildHeaders(const HttpRequest& request)
{
    curl_slist* list = nullptr;
    for (const std::string& header : request.getHeaders())
        list = curl_slist_append(list, header.c_str());
    // Without this curl waits for a "100 Continue" before larger bodies, which many servers never send.
    if (request.getRequestType() == HttpRequest::Type::POST)
        list = curl_slist_append(list, "Expect:");
    return HeaderList(list);
}

// Curl keeps plain pointers to the header list, the state, the error buffer and the POST body, so
// the caller must keep them alive and unmoved until the transfer ends.
void configure(CURL* curl, const HttpRequest& request, const HttpTransferSettings& settings, curl_slist* headers,
               TransferState& state, char* errorBuffer)
{
    curl_easy_setopt(curl, CURLOPT_URL, request.getUrl().c_str());
    // Keeps curl from using signals for its time-outs, which would be unsafe with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Only the web: no file://, no other protocol a crafted URL or redirect could reach.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(settings.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Refuses a body whose announced length is already too large; collectBody catches one that
    // gives no length beforehand.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.maxResponseBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    // Curl calls the progress function only when this is switched off; without it neither
    // cancelling nor the read time-out would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (request.getRequestType() == HttpRequest::Type::POST) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero bytes; otherwise curl would measure it as a C
        // string.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.getRequestData().size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.getRequestData().data());
    }
}

// The flags come before curl's own text, which would only report an aborted callback or a failed
// write.
std::string describeFailure(CURLcode code, const TransferState& state, const char* errorBuffer)
{
    if (state.wasCancelled)
        return "request cancelled";
    if (state.stalled)
        return "read time-out: no data for " + std::to_string(state.settings.readTimeoutSeconds) + " s";
    if (state.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return "response body larger than " + std::to_string(state.settings.maxResponseBytes) + " bytes";
    // The buffer stays empty when curl has no details to add; the general text for the code then
    // takes its place.
    return errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
}

}

HttpResponse performHttpRequest(HttpRequest request, const HttpTransferSettings& settings,
                                const std::atomic<bool>& cancelled)
{
    // The request moves into the response first, and `sent` refers to it there, so the body that
    // curl points to stays in place during the transfer.
    HttpResponse response(std::move(request));
    const HttpRequest& sent = response.getHttpRequest();
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        response.setErrorBuffer("cannot create a transfer");
        return response;
    }
    TransferState state{settings, cancelled, curl.get(), {}, {}};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const HeaderList headers = buildHeaders(sent);
    configure(curl.get(), sent, settings, headers.get(), state, errorBuffer);

    const CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    response.setResponseCode(status);
    response.setResponseHeaders(std::move(state.headers));
    // A failed transfer keeps the status and headers that did arrive but drops the partial body.
    if (code != CURLE_OK) {
        response.setErrorBuffer(describeFailure(code, state, errorBuffer));
        return response;
    }
    response.setResponseData(std::move(state.body));
    // An answer outside 2xx still keeps its body: a 404 page can be read although the request
    // counts as failed.
    const bool succeed = status >= 200 && status < 300;
    response.setSucceed(succeed);
    if (!succeed)
        response.setErrorBuffer("HTTP response code " + std::to_string(status));
    return response;
}

} // namespace engine
