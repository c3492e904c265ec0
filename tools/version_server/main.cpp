// version_server: a development version server for the launch flow, on loopback only.

#include "LoopbackServer.h"
#include "ServerContent.h"
#include "ServerOptions.h"

#include <csignal>
#include <cstdio>
#include <fstream>

namespace {

// The handler may interrupt serve at any point; volatile sig_atomic_t is a type that a signal
// handler may portably write.
volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) { g_stop = 1; }

// Written beside the target and renamed, so a reader never sees half a number.
bool writePortFile(const std::string& path, int port)
{
    const std::string partial = path + ".part";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(partial, std::ios::trunc);
        out << port << "\n";
        // Output is buffered, so a full disk may show up only at the flush.
        if (!out.flush())
            return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace versionserver;
    const auto options = parseCommandLine(argc, argv);
    if (!options)
        return kExitUsage;
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const ServerContent content(options->root);
    // The folder is checked before a port is taken, so a bad --root fails without opening a
    // socket.
    if (const std::string problem = content.problem(); !problem.empty()) {
        std::fprintf(stderr, "version_server: %s\n", problem.c_str());
        return kExitFailure;
    }
    LoopbackServer server;
    if (const std::string problem = server.listen(options->port); !problem.empty()) {
        std::fprintf(stderr, "version_server: %s\n", problem.c_str());
        return kExitFailure;
    }
    // Installed before the port file appears, so a script that waits for that file can signal
    // straight away and still get exit status 0.
    struct sigaction action {};
    action.sa_handler = &requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!options->portFile.empty() && !writePortFile(options->portFile, server.port())) {
        std::fprintf(stderr, "version_server: cannot write %s\n", options->portFile.c_str());
        return kExitFailure;
    }
    std::printf("version_server: serving %s on http://127.0.0.1:%d\n", options->root.c_str(), server.port());
    // Piped output is normally block-buffered, and serve does not return until a signal, so the
    // line is pushed out now.
    std::fflush(stdout);
    server.serve(content, g_stop);
    return 0;
}
