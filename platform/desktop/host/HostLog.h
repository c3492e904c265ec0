#pragma once
// Where the engine log goes while gameclient runs: every line to the log file in the storage
// folder, warnings and errors (or everything, when verbose) to the console. The sound library's
// own complaints (a headless machine has no sound card) join the log as info lines.

#include <cstdio>
#include <string>

namespace desktop {

class HostLog {
public:
    HostLog(const std::string& storageFolder, bool verbose);
    ~HostLog();
    HostLog(const HostLog&) = delete;
    HostLog& operator=(const HostLog&) = delete;

    // The log file, or "" when it could not be opened (the console still gets its lines).
    const std::string& path() const { return _path; }

    static const char* fileName() { return "gameclient.log"; }

private:
    std::string _path;
    std::FILE* _file = nullptr;
};

} // namespace desktop
