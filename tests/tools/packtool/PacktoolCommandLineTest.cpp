/*
 * Runs packtool with help requests, malformed command lines and a folder without packs, and checks
 * the exit code together with the printed text. Three results are kept apart: 0 for help, 2 for a
 * command line that is refused, and 1 for a well-formed one whose packs cannot be opened. Messages
 * are matched as substrings, so the text around them may change without breaking a test.
 */
#include "ToolRunner.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using packtooltest::runPacktool;

namespace {

TEST(PacktoolCommandLine, HelpDescribesEveryCommand)
{
    for (const char* flag : {"--help", "help", "-h"}) {
        const auto result = runPacktool({flag});
        EXPECT_EQ(result.exitCode, 0);
        for (const char* text : {"Usage: packtool", "build ASSETS OUT", "list DIR", "verify DIR", "extract DIR TARGET",
                                 "update OLD NEW OUT", "--subpack", "--rules", "--present", "--prune", "--file-list", "--pack"})
            EXPECT_NE(result.output.find(text), std::string::npos) << flag << ": " << text;
    }
}

TEST(PacktoolCommandLine, WrongCommandLinesAreRefusedWithAHint)
{
    const testsupport::TempDir dir;
    const std::string badRules = dir.write("rules.txt", "map/ two\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The operands a and b are never created here: these cases expect code 2 for the command line
    // itself, not code 1 for a folder that cannot be opened.
    const Case cases[] = {
        {{}, "no command given"},
        {{"pack", "a", "b"}, "unknown command 'pack'"},
        {{"build", "a"}, "wrong number of operands for 'build'"},
        {{"list"}, "wrong number of operands for 'list'"},
        {{"update", "a", "b"}, "wrong number of operands for 'update'"},
        {{"build", "a", "b", "--subpack", "map/"}, "expected FRAGMENT=TAG[=SUBSTITUTE]"},
        {{"build", "a", "b", "--subpack", "map/=0"}, "a pack number of 1 or more"},
        {{"build", "a", "b", "--subpack"}, "--subpack needs a value"},
        {{"build", "a", "b", "--present", "1,x"}, "expected pack numbers"},
        {{"build", "a", "b", "--rules", dir.str() + "missing.txt"}, "cannot read the rules file"},
        {{"build", "a", "b", "--rules", badRules}, "rules.txt:1: a rule needs a fragment and a pack number"},
        {{"list", "a", "--pack", "x"}, "--pack x: expected a pack number"},
        {{"verify", "a", "--fast"}, "unknown option --fast"},
    };
    for (const Case& c : cases) {
        const auto result = runPacktool(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Run 'packtool --help' for usage."), std::string::npos);
    }
}

TEST(PacktoolCommandLine, MissingPacksFailClearly)
{
    const testsupport::TempDir dir;
    // The temporary folder exists but its child does not, so both commands get a valid operand and
    // fail only on opening.
    for (const char* command : {"list", "verify"}) {
        const auto result = runPacktool({command, dir.str() + "nothing"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.output.find("cannot open the packs in"), std::string::npos) << result.output;
    }
}

} // namespace
