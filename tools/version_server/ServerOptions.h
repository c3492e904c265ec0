#pragma once
// The version_server command line.

#include <optional>
#include <string>

namespace versionserver {

struct ServerOptions {
    std::string root;     // the served folder
    int port = 0;         // 0: a free port
    std::string portFile; // where the chosen port is written, empty for none
    bool help = false;
};

// The options, or nothing after a message on standard error.
std::optional<ServerOptions> parseCommandLine(int argc, char** argv);

extern const char* const kUsage;

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

} // namespace versionserver
