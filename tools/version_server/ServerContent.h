#pragma once
// What the served folder answers: the version answer, the update file list and the update files.

#include <string>

namespace versionserver {

struct Reply {
    int status = 404;
    std::string contentType = "text/plain";
    std::string body;
};

class ServerContent {
public:
    explicit ServerContent(std::string root);

    // What keeps the folder from being served, empty when nothing does.
    std::string problem() const;
    // The reply to one request (target: the path with its query).
    Reply answer(const std::string& method, const std::string& target) const;

private:
    Reply versionAnswer() const;
    Reply updateFileList(const std::string& version) const;
    Reply updateFile(const std::string& version, const std::string& name) const;
    std::string updateFolder(const std::string& version) const;

    std::string m_root;
};

} // namespace versionserver
