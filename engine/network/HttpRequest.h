#pragma once
// One HTTP request: where it goes, how, what it sends, and the callback that gets the answer.

#include <functional>
#include <string>
#include <vector>

namespace engine {

class HttpResponse;

class HttpRequest {
public:
    enum class Type { GET, POST };
    // Runs on the main thread.
    using ResponseCallback = std::function<void(const HttpResponse& response)>;

    void setUrl(std::string url) { _url = std::move(url); }
    const std::string& getUrl() const { return _url; }
    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }
    // A free text that comes back with the response, to tell answers apart.
    void setTag(std::string tag) { _tag = std::move(tag); }
    const std::string& getTag() const { return _tag; }
    // Whole header lines, "Name: value".
    void setHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return _headers; }
    // The body of a POST; any bytes.
    void setRequestData(std::string data) { _data = std::move(data); }
    const std::string& getRequestData() const { return _data; }
    void setResponseCallback(ResponseCallback callback) { _callback = std::move(callback); }
    const ResponseCallback& getResponseCallback() const { return _callback; }

private:
    std::string _url;
    Type _type = Type::GET;
    std::string _tag;
    std::vector<std::string> _headers;
    std::string _data;
    ResponseCallback _callback;
};

} // namespace engine
