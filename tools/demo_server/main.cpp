// demo_server: a small game server for development on a loopback address; see --help.

#include "DemoGame.h"
#include "DemoServer.h"
#include "ServerOptions.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) { g_stop = 1; }

// SIGINT and SIGTERM are blocked except while the server waits, so neither can slip in between
// a check of the stop flag and the wait. Returns the mask to wait with.
sigset_t catchStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    return waitMask;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = demoserver::parseCommandLine(argc, argv);
    if (!options) {
        std::fputs(demoserver::kUsage, stderr);
        return 2;
    }
    if (options->help) {
        std::fputs(demoserver::kUsage, stdout);
        return 0;
    }
    std::vector<demoserver::SpawnPoint> spawns;
    std::string error;
    if (!options->spawnFile.empty() && !demoserver::readSpawnFile(options->spawnFile, spawns, error)) {
        std::fprintf(stderr, "demo_server: %s\n", error.c_str());
        return 1;
    }
    const sigset_t waitMask = catchStopSignals();
    const char* password = std::getenv("DEMO_SERVER_PASSWORD");
    demoserver::DemoGame game(password ? password : "", std::move(spawns));
    demoserver::DemoServer server(game, options->stateIntervalMs);
    if (!server.Listen(options->host, options->port))
        return 1;
    const bool v6 = options->host.find(':') != std::string::npos;
    std::printf(v6 ? "demo_server listening on [%s]:%u\n" : "demo_server listening on %s:%u\n", options->host.c_str(),
                server.Port());
    if (!password || !*password)
        std::printf("demo_server: DEMO_SERVER_PASSWORD is not set, every login is refused\n");
    std::fflush(stdout);
    server.Run(g_stop, waitMask);
    std::printf("demo_server stopped\n");
    return 0;
}
