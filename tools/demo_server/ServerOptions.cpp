/*
 * Turns the argument vector into a ServerOptions that starts from the struct's defaults.
 * parseCommandLine walks the words from left to right, sets help itself, and passes an option and
 * the word after it to apply, which checks the value and stores it. The first word that fails ends
 * the parse: refuse prints the reason and the caller gets an empty optional, so whatever was read
 * before it is dropped. An option given twice keeps its last value.
 */
#include "ServerOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demoserver {

const char* const kUsage =
    "usage: demo_server [--port N] [--host 127.0.0.1|::1] [--interval MS] [--spawns FILE] [--help]\n"
    "  A game server for development, on a loopback address only.\n"
    "  --port N       port to listen on (default 0: a free port; the port is printed)\n"
    "  --host ADDR    127.0.0.1 (default) or ::1\n"
    "  --interval MS  milliseconds between state messages (default 1000; 0: none); monsters\n"
    "                 come back a number of these ticks after their death\n"
    "  --spawns FILE  the monsters of each map (JSON, see the README); default: none\n"
    "  Logins are checked against the environment variable DEMO_SERVER_PASSWORD; without it\n"
    "  every login is refused. SIGINT or SIGTERM stops the server.\n";

namespace {

// The result is false so that apply can report and fail in one return statement.
bool refuse(const char* what, const char* value)
{
    std::fprintf(stderr, "demo_server: %s: %s\n", what, value);
    return false;
}

bool readNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    // strtol leaves end at the first character it cannot use, so "80x" fails on the leftover x. A
    // number too big for long comes back as the largest long, which the limits used here reject.
    out = std::strtol(text, &end, 10);
    return *text && !*end && out >= low && out <= high;
}

// A name added here needs a branch in apply too, or its value would be accepted and ignored.
bool takesValue(const char* name)
{
    return !std::strcmp(name, "--port") || !std::strcmp(name, "--interval") || !std::strcmp(name, "--host") ||
           !std::strcmp(name, "--spawns");
}

bool apply(ServerOptions& options, const char* name, const char* value)
{
    long number = 0;
    if (!std::strcmp(name, "--port")) {
        if (!readNumber(value, 0, 65535, number))
            return refuse("not a port", value);
        options.port = static_cast<uint16_t>(number);
    } else if (!std::strcmp(name, "--interval")) {
        if (!readNumber(value, 0, 3'600'000, number))
            return refuse("not an interval in milliseconds", value);
        options.stateIntervalMs = static_cast<int>(number);
    } else if (!std::strcmp(name, "--host")) {
        // Refused only when the text differs from both; the match is exact, so "localhost" is
        // refused.
        if (std::strcmp(value, "127.0.0.1") && std::strcmp(value, "::1"))
            return refuse("only a loopback address is served", value);
        options.host = value;
    } else if (!std::strcmp(name, "--spawns")) {
        options.spawnFile = value;
    }
    return true;
}

} // namespace

std::optional<ServerOptions> parseCommandLine(int argc, char** argv)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            options.help = true;
            // Parsing goes on after the help flag, so a bad word later still fails the whole line.
            continue;
        }
        if (!takesValue(argv[i])) {
            refuse("unknown option", argv[i]);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            refuse("missing value after", argv[i]);
            return std::nullopt;
        }
        if (!apply(options, argv[i], argv[i + 1]))
            return std::nullopt;
        // Steps over the value; the loop's own increment then reaches the next option.
        ++i;
    }
    return options;
}

} // namespace demoserver
