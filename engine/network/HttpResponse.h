#pragma once
// The answer to one request: status code, headers and body, or what went wrong.

#include "engine/network/HttpRequest.h"

#include <string>
#include <vector>

namespace engine {

class HttpResponse {
public:
    explicit HttpResponse(HttpRequest request) : _request(std::move(request)) {}

    const HttpRequest& getHttpRequest() const { return _request; }
    // The transfer completed and the server answered with a 2xx status.
    bool isSucceed() const { return _succeed; }
    // The status of the last answer (after redirects); 0 when none arrived.
    long getResponseCode() const { return _responseCode; }
    const std::string& getResponseData() const { return _data; }
    // Header lines of the last answer, without line ends.
    const std::vector<std::string>& getResponseHeaders() const { return _headers; }
    // Empty on success; otherwise says why the request failed.
    const std::string& getErrorBuffer() const { return _error; }

    void setSucceed(bool succeed) { _succeed = succeed; }
    void setResponseCode(long code) { _responseCode = code; }
    void setResponseData(std::string data) { _data = std::move(data); }
    void setResponseHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    void setErrorBuffer(std::string error) { _error = std::move(error); }

private:
    HttpRequest _request;
    bool _succeed = false;
    long _responseCode = 0;
    std::string _data;
    std::vector<std::string> _headers;
    std::string _error;
};

} // namespace engine
