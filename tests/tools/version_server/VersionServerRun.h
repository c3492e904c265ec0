#pragma once
// The built version_server run on a folder for the tests, and plain HTTP requests to it.

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace versionservertest {

struct RawReply {
    int status = 0;
    std::string body;
};

// One request on a fresh connection to 127.0.0.1:port, read to the end (bounded).
RawReply rawRequest(int port, const std::string& method, const std::string& target);

// The server serving root on a free port, until the object goes.
class RunningServer {
public:
    explicit RunningServer(const std::string& root);
    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    testsupport::BackgroundProgram& program() { return *_program; }

private:
    testsupport::TempDir _dir;
    std::unique_ptr<testsupport::BackgroundProgram> _program;
    int _port = 0;
};

} // namespace versionservertest
