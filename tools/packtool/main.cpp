// packtool: builds, inspects and extracts the game's asset packs and builds updates for them.

#include "Commands.h"
#include "ToolOutput.h"

#include <cstdio>

// Parses the command line once and passes the options to the handler of the named command, whose
// result becomes the exit status. Whatever matches no test falls through to buildUpdate, so a new
// command needs its test above that line.
int main(int argc, char** argv)
{
    const auto options = packtool::parseCommandLine(argc, argv);
    if (!options)
        return packtool::kExitUsage;
    const std::string& command = options->command;
    if (command == "help") {
        std::fputs(packtool::kUsage, stdout);
        return 0;
    }
    if (command == "build")
        return packtool::buildPacks(*options);
    if (command == "list")
        return packtool::listPacks(*options);
    if (command == "verify")
        return packtool::verifyPacks(*options);
    if (command == "extract")
        return packtool::extractPacks(*options);
    return packtool::buildUpdate(*options);
}
