/*
 * Turns the command line into a ToolOptions, or into nothing after a usage message.
 * parseCommandLine goes through the arguments once, filling the sub-pack rules, present packs and
 * switches as they appear, with the first plain word as the command and the others as its
 * operands. checkOperands then tests the operand count, which lets the commands index their
 * operands without checking. The helpers return false on bad input through usageError, and the
 * first false ends the parsing.
 */
#include "ToolOptions.h"

#include "ToolOutput.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace packtool {

// A raw string, so line breaks and backslashes print as typed; a closing parenthesis directly
// followed by a double quote would end it. The text is not generated, so a change to kCommands or
// to the options must be made here too.
const char* const kUsage = R"(Usage: packtool <command> [options]

Builds and inspects the game's asset packs (pack_assets_NNN.bin and their index files) and the
update files that carry new and changed assets to installed games.

Commands:
  build ASSETS OUT    Pack every file below the asset folder ASSETS into the folder OUT: the packs,
                      pack_record.bin, pack_sizelist.bin, pack_taglist.bin, pack_subpack.bin and
                      pack_subpackMd5.bin. Files the game never reads from packs stay loose: the
                      launcher and server scripts, sound, fonts, update files, names holding "cc_",
                      '#' or '\', and empty files. Files named pack_* at the top of ASSETS are
                      packs and index files themselves and are skipped.
    --subpack FRAGMENT=TAG[=SUBSTITUTE]
                      Files whose path ("assets/" and the path below ASSETS) holds FRAGMENT go to
                      pack TAG (2 and up) instead of pack 1; while that pack is not on the device,
                      the path with FRAGMENT replaced by SUBSTITUTE is shown instead. The first
                      fragment in byte order that matches decides. Repeatable.
    --rules FILE      Sub-pack rules from a file, one "FRAGMENT TAG [SUBSTITUTE]" per line (no
                      spaces inside them); empty lines and lines starting with '#' are skipped.
    --present TAGS    The packs the tag list names as present, comma separated (default: all).
                      The others are built for download later.
    --prune           Delete the loose copies of the files that were packed, and folders left
                      empty (ASSETS and OUT may then be one folder, as in an application package).
    --file-list       Also write OUT/FileList.txt, the application package's list of the pack
                      and index files to install ("name*size#" each), by which the launch check
                      notices packs missing from the device. Packs not --present are not listed.
  list DIR            List the files indexed in DIR by pack, with their sizes and sections; exits 1
                      when a file is damaged.
    --pack N          Only the files of pack N (exits 1 when DIR has no pack N).
  verify DIR          Check the packs in DIR; every problem is one "problem:" line, and any exits 1.
                      Checked: the index files hold whole records (none cut short); every indexed
                      file's pack, section chain, bytes read back and size-list entry; every
                      size-list entry names an indexed file; no pack or index file is smaller than
                      DIR/FileList.txt lists, when DIR has one; every sub-pack (pack 2 and up)
                      against pack_subpackMd5.bin; with --md5, the files a checksum file names.
                      Not checked: the bytes of pack 1 files that no checksum file names (no file
                      of a pack set carries their checksums), nor the bytes of packs that are not
                      present.
    --md5 FILE        Also check every file that FILE, an update's pack_update_md5.bin, names
                      against its MD5 (after that update was installed into DIR).
  extract DIR TARGET [NAME...]
                      Write the stored files (all, or the named keys or paths) below TARGET.
  update OLD NEW OUT  Write an update from asset folder OLD to asset folder NEW into OUT:
                      pack_update.bin, pack_update_record.bin and pack_update_md5.bin, holding
                      every packable file that NEW adds or changes. Takes --subpack and --rules.
  help, --help        Show this text.

Exit status: 0 on success, 1 when the command fails or finds a problem, 2 for a wrong command line.
)";

namespace {

// How many operands a command takes, both limits included and the command word itself not counted.
struct CommandShape {
    const char* name;
    size_t minOperands;
    size_t maxOperands;
};

// SIZE_MAX leaves extract without an upper limit, as it takes any number of names. help is not in
// the table because parseCommandLine returns before the lookup.
constexpr CommandShape kCommands[] = {
    {"build", 2, 2}, {"list", 1, 1}, {"verify", 1, 1}, {"extract", 2, SIZE_MAX}, {"update", 3, 3},
};

// Accepts a text only if the whole of it is a number that fits an int: "2x" stops before the end,
// and "", "+2" and " 2" do not start as a number. "-3" does pass, so callers test the range
// themselves.
std::optional<int> parseInt(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The result is always false, so that a caller can report and fail in one statement.
bool usageError(const std::string& message)
{
    std::fprintf(stderr, "packtool: %s\nRun 'packtool --help' for usage.\n", message.c_str());
    return false;
}

bool addRule(assets::SubPackTable& rules, const std::string& fragment, const std::string& tagText,
             const std::string& substitute, const std::string& where)
{
    const auto tag = parseInt(tagText);
    // parseInt gives nothing for an empty text, so a rule line that lacks its pack number ends up
    // here as well.
    if (fragment.empty() || !tag || *tag < 1)
        return usageError(where + ": a rule needs a fragment and a pack number of 1 or more");
    // The fragment is the key, so a later rule for the same fragment replaces the earlier one,
    // whether it came from --subpack or from a rules file.
    rules.insert_or_assign(fragment, ASSETS_TAG_INFO{*tag, fragment, substitute});
    return true;
}

// FRAGMENT=TAG[=SUBSTITUTE]
bool addRuleArgument(assets::SubPackTable& rules, const std::string& text)
{
    const size_t first = text.find('=');
    if (first == std::string::npos)
        return usageError("--subpack " + text + ": expected FRAGMENT=TAG[=SUBSTITUTE]");
    // For "ui/hd=2=ui/sd" the first '=' is at 5 and the second at 7, so the tag is the one
    // character between them and the substitute is "ui/sd". Any further '=' stays in the
    // substitute. Without a second one the substitute is empty.
    const size_t second = text.find('=', first + 1);
    const std::string tag = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const std::string substitute = second == std::string::npos ? std::string() : text.substr(second + 1);
    return addRule(rules, text.substr(0, first), tag, substitute, "--subpack " + text);
}

bool parsePresent(const std::string& text, std::vector<int>& present)
{
    std::stringstream list(text);
    std::string item;
    // "1,,2" gives an empty item and is refused, while "1," passes because getline yields nothing
    // after the last comma. Numbers are added to those already in the list, so the option can be
    // repeated.
    while (std::getline(list, item, ',')) {
        const auto tag = parseInt(item);
        if (!tag || *tag < 1)
            return usageError("--present " + text + ": expected pack numbers such as 1,2");
        present.push_back(*tag);
    }
    // An empty text gives no items at all, so the loop has nothing to refuse. The list must not
    // stay empty, because that stands for all packs.
    return !present.empty() || usageError("--present needs at least one pack number");
}

bool checkOperands(ToolOptions& options)
{
    for (const CommandShape& shape : kCommands) {
        if (options.command != shape.name)
            continue;
        if (options.operands.size() < shape.minOperands || options.operands.size() > shape.maxOperands)
            return usageError("wrong number of operands for '" + options.command + "'");
        return true;
    }
    return usageError("unknown command '" + options.command + "'");
}

} // namespace

// Reads one rule per line into the table, beside the rules already there. On a bad line it stops
// with the file name and line number; the rules before it stay in the table, so the caller should
// drop the table on failure.
bool readRulesFile(const std::string& path, assets::SubPackTable& rules)
{
    std::ifstream in(path);
    if (!in)
        return usageError("cannot read the rules file " + path);
    std::string line;
    // Skipped lines count too, so the number in a message matches the one an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string fragment, tag, substitute, extra;
        // Fields the line does not have stay empty. extra therefore catches a fourth word, and an
        // empty fragment means a blank line.
        fields >> fragment >> tag >> substitute >> extra;
        // The first word decides, so a comment may be indented, and a rule's fragment cannot start
        // with '#' here.
        if (fragment.empty() || fragment[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number);
        if (!extra.empty())
            return usageError(where + ": expected FRAGMENT TAG [SUBSTITUTE]");
        if (!addRule(rules, fragment, tag, substitute, where))
            return false;
    }
    return true;
}

std::optional<ToolOptions> parseCommandLine(int argc, char** argv)
{
    ToolOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves the loop index past it, so that
        // it is not parsed again. The value is taken as it is, even if it starts with '-'.
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            out = argv[++i];
            return true;
        };
        std::string text;
        bool ok = true;
        // Help ends the parsing at once: later arguments are not looked at and no operands are
        // checked. A mistake earlier on the line is still reported first.
        if (arg == "--help" || arg == "-h" || arg == "help") {
            options.command = "help";
            return options;
        } else if (arg == "--subpack") {
            ok = value(text) && addRuleArgument(options.rules, text);
        } else if (arg == "--rules") {
            ok = value(text) && readRulesFile(text, options.rules);
        } else if (arg == "--present") {
            ok = value(text) && parsePresent(text, options.present);
        } else if (arg == "--pack") {
            ok = value(text);
            const auto tag = ok ? parseInt(text) : std::nullopt;
            // When the value itself was missing, ok is already false and the message has been
            // printed, so this does not add a second one.
            if (ok && (!tag || *tag < 1))
                ok = usageError("--pack " + text + ": expected a pack number");
            options.pack = ok ? *tag : 0;
        } else if (arg == "--prune") {
            options.prune = true;
        } else if (arg == "--file-list") {
            options.fileList = true;
        } else if (arg == "--md5") {
            // Only the path is stored; the file is opened when the packs are verified.
            ok = value(options.md5File);
        } else if (arg.size() > 1 && arg[0] == '-') {
            ok = usageError("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.operands.push_back(arg);
        }
        if (!ok)
            return std::nullopt;
    }
    if (options.command.empty()) {
        usageError("no command given");
        return std::nullopt;
    }
    // Checked only after the last argument, since options may stand before, between or after the
    // operands.
    if (!checkOperands(options))
        return std::nullopt;
    return options;
}

} // namespace packtool
