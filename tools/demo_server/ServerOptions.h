#pragma once
// The demo server's command line.

#include <cstdint>
#include <optional>
#include <string>

namespace demoserver {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0; // 0: a free port
    int stateIntervalMs = 1000;
    std::string spawnFile; // empty: a world without monsters
    bool help = false;
};

extern const char* const kUsage;

// Null (with the reason on standard error) for a command line that is not understood.
std::optional<ServerOptions> parseCommandLine(int argc, char** argv);

} // namespace demoserver
