// datatool: converts the game's binary data files to their JSON form and back.

#include "tools/datatool/Convert.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Failures with a file and mistakes on the command line have separate exit codes, so a script can
// tell them apart. The usage text states both numbers and must change with them.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: datatool <command> [--kind KIND] <input> [<output>]\n"
    "\n"
    "Converts the game's binary data files to an editable JSON form and back. What it writes is\n"
    "read by the same code as the game's, in the newest version of each file.\n"
    "\n"
    "Commands:\n"
    "  to-json <input.bin> [<output.json>]  binary file -> JSON (to standard output without an output)\n"
    "  to-bin <input.json> <output.bin>     JSON -> binary file\n"
    "  kinds                                lists the file kinds and where the game reads them\n"
    "  --help, -h                           shows this text\n"
    "\n"
    "Options:\n"
    "  --kind KIND  the file kind; by default taken from the binary file's tag or the JSON \"kind\"\n"
    "\n"
    "The JSON form of each kind is described in tools/datatool/README.md.\n"
    "Exit status: 0 on success, 1 when a file cannot be read, converted or written, 2 on a usage error.\n";

// An empty kind means that none was given. The files keep the order of the command line: input
// first, then output.
struct Arguments {
    std::string command;
    std::string kind;
    std::vector<std::string> files;
};

int usageError(const std::string& message)
{
    std::cerr << "datatool: " << message << "\n(datatool --help shows the usage)\n";
    return kExitUsage;
}

// The first plain argument is the command and the later ones are files, while --kind may stand
// anywhere. "to-json --kind BlockInfo a.bin" gives the command to-json, the kind BlockInfo and one
// file. Whether the command exists is left to main.
bool parseArguments(int argc, char** argv, Arguments& args, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--kind") {
            // The increment also consumes the value, so the loop does not see it as a file. If
            // --kind is repeated, the last one counts.
            if (++i >= argc) {
                error = "--kind needs a kind";
                return false;
            }
            args.kind = argv[i];
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--help" && arg != "-h") {
            error = "unknown option " + arg;
            return false;
        } else if (args.command.empty()) {
            args.command = arg;
        } else {
            args.files.push_back(arg);
        }
    }
    return true;
}

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    // An empty file sets the fail bit of content, not of the input stream, so it still counts as
    // read and gives empty bytes.
    content << in.rdbuf();
    bytes = content.str();
    return !in.bad();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the state is tested afterwards to catch a write that fails
    // only then. If the file could not be opened, the write does nothing and the answer is false
    // as well.
    out.close();
    return static_cast<bool>(out);
}

int fail(const std::string& message)
{
    std::cerr << "datatool: error: " << message << "\n";
    return kExitFailed;
}

int listKinds()
{
    for (const datatool::DataKind* kind : datatool::dataKinds())
        std::cout << kind->name << "\t" << kind->gameFile << "\t" << kind->summary << "\n";
    return 0;
}

// main calls this only for the two conversion commands, so anything but to-json is treated as
// to-bin.
int convert(const Arguments& args)
{
    const bool toJson = args.command == "to-json";
    // to-json accepts one or two files and to-bin exactly two, so files[0] exists from here on.
    if (args.files.empty() || args.files.size() > 2 || (!toJson && args.files.size() != 2))
        return usageError(toJson ? "to-json takes an input and at most one output"
                                 : "to-bin takes an input and an output");
    // A null kind is passed on to the converters when --kind is absent. An unknown name ends the
    // run before any file is read.
    const datatool::DataKind* kind = nullptr;
    if (!args.kind.empty() && !(kind = datatool::findKind(args.kind)))
        return usageError("unknown kind " + args.kind + " (datatool kinds lists them)");

    const std::string& input = args.files[0];
    std::string content;
    if (!readFile(input, content))
        return fail("cannot read " + input);
    std::string converted, error;
    const bool ok = toJson ? datatool::binaryToJson(content, kind, converted, error)
                           : datatool::jsonToBinary(content, kind, converted, error);
    if (!ok)
        return fail(input + ": " + error);
    // Only to-json can get here with a single file. The flush makes a failed write show up in the
    // exit status.
    if (args.files.size() == 1) {
        std::cout << converted;
        return std::cout.flush() ? 0 : fail("cannot write to standard output");
    }
    const std::string& output = args.files[1];
    // The output is opened only after the conversion has succeeded, because opening empties an
    // existing file.
    if (!writeFile(output, converted))
        return fail("cannot write " + output);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    std::string error;
    // Errors in the arguments come before everything else: "--help --bogus" reports the unknown
    // option and exits with 2.
    if (!parseArguments(argc, argv, args, error))
        return usageError(error);
    // Requested help goes to standard output with status 0, whereas usage errors go to standard
    // error.
    if (args.command == "--help" || args.command == "-h" || args.command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (args.command.empty())
        return usageError("no command given");
    if (args.command == "kinds")
        return listKinds();
    if (args.command == "to-json" || args.command == "to-bin")
        return convert(args);
    return usageError("unknown command " + args.command);
}
