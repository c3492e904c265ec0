/*
 * Turns the command line into a ServerOptions value, reading the words from left to right and
 * stopping at the first one it cannot accept. Each rejection goes through usageError, which prints
 * to standard error, and reaches the caller as an empty optional.
 */
#include "ServerOptions.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace versionserver {

// Has external linkage only because the header declares it extern; a namespace-scope const is
// otherwise local to its source file.
const char* const kUsage = R"(Usage: version_server --root DIR [--port N] [--port-file FILE]

A development version server for the game's launch flow. It listens on 127.0.0.1 only and
answers one request per connection from the folder DIR, read afresh for every request:

  DIR/versions.txt          the version list (for example "1.0.2|1.0.2|"), sent as vsn_list
  DIR/servers.json          a JSON array of areas, sent as sn_list: each area is
                            {"sub_area_id": "1", "sub_area_name": "...", "sn_list": [servers]},
                            each server {"sn": "1", "name": "...", "type": 1, "state": "1",
                            "ip": "127.0.0.1", "port": "7001", "status": 0, "tips": "", "time": ""}
  DIR/update/VERSION/       the files "packtool update" writes for the update to VERSION:
                            pack_update.bin, pack_update_record.bin, pack_update_md5.bin

Requests:
  GET /version[?...]              {"ret": 0, "vsn_list": ..., "sn_list": ...}
  GET /update/VERSION/files       one line per update file: NAME MD5 SIZE
  GET /update/VERSION/NAME        the update file NAME
Anything else is answered with 404.

Options:
  --root DIR        the folder to serve (required)
  --port N          the port to listen on (default 0: a free one)
  --port-file FILE  write the port in use to FILE once listening
  --help            show this text

It runs until interrupted (SIGINT or SIGTERM). Exit status: 0 after an interruption, 1 when the
folder or the port cannot be used, 2 for a wrong command line.
)";

namespace {

// Returns false in every case, so that parsePort can report and fail in one statement.
bool usageError(const std::string& message)
{
    std::fprintf(stderr, "version_server: %s\nRun 'version_server --help' for usage.\n", message.c_str());
    return false;
}

bool parsePort(const char* text, int& port)
{
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, port);
    // from_chars stops at the first character that does not fit, so "80x" parses as 80 and is
    // caught by stop != end. Empty text and numbers too large for int set error, while "-1" and
    // "70000" parse and fail the range test.
    if (error != std::errc() || stop != end || port < 0 || port > 65535)
        return usageError(std::string("--port ") + text + ": expected a port from 0 to 65535");
    return true;
}

} // namespace

std::optional<ServerOptions> parseCommandLine(int argc, char** argv)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            // Returns at once, so words after --help go unchecked and --root is not required. An
            // error before it still wins.
            options.help = true;
            return options;
        }
        const bool takesValue = word == "--root" || word == "--port" || word == "--port-file";
        if (!takesValue) {
            usageError("unknown argument '" + word + "'");
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            usageError(word + " needs a value");
            return std::nullopt;
        }
        // The next word is taken as the value even if it starts with dashes. A repeated option
        // keeps its last value.
        const char* value = argv[++i];
        if (word == "--root")
            options.root = value;
        else if (word == "--port-file")
            options.portFile = value;
        else if (!parsePort(value, options.port))
            return std::nullopt;
    }
    if (options.root.empty()) {
        usageError("--root is required");
        return std::nullopt;
    }
    return options;
}

} // namespace versionserver
