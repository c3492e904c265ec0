// gameclient: runs the game in a window, or headless where no display exists.

#include "platform/desktop/host/CommandLine.h"
#include "platform/desktop/host/GameHost.h"

#include <cstdio>
#include <string>
#include <vector>

// Turns the command line into options and ends in one of four ways: a usage error, the help text,
// a display check or the game itself. The defaults come from the build and the environment and are
// handed to the parser as its starting values.
int main(int argc, char** argv)
{
    desktop::Options defaults;
    defaults.package = GC_DEFAULT_PACKAGE;
    defaults.storage = desktop::defaultStorageFolder();
    defaults.headless = !desktop::displayAvailable();

    const desktop::ParseResult parsed = desktop::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), defaults);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gameclient: %s\n\n%s", parsed.error.c_str(), desktop::usageText().c_str());
        return desktop::kExitCommandLine;
    }
    if (parsed.options.help) {
        std::fputs(desktop::usageText().c_str(), stdout);
        return desktop::kExitNormal;
    }
    // The answer is given only through the exit status, 0 or 1, and the game is not started.
    if (parsed.options.checkDisplay)
        return desktop::windowCanOpen(parsed.options) ? desktop::kExitNormal : desktop::kExitFailed;
    return desktop::runGame(parsed.options);
}
