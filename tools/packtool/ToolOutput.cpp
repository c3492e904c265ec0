/*
 * Prints result lines to standard output and errors to standard error, flushing the first before
 * an error so the two appear in order.
 */
#include "ToolOutput.h"

#include <cstdio>

namespace packtool {

void say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

std::string counted(uint64_t n, const std::string& noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

int fail(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "packtool: error: %s\n", message.c_str());
    return kExitFailure;
}

} // namespace packtool
