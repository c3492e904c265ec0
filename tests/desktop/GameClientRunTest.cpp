// gameclient as its users meet it: exit statuses, the console and the log file, and the ends of
// a run (frames, the game's own end, SIGTERM and SIGINT).

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::ProgramResult;

// A package of one launcher script (and an end script that says it ran).
std::string makePackage(const testsupport::TempDir& dir, const char* launcher)
{
    // Null leaves the launcher out of the package, while an empty string writes an empty script
    // that starts and does nothing.
    if (launcher)
        dir.write("package/assets/script/launcher.lua", launcher);
    dir.write("package/assets/script/end.lua", "print('end script ran')");
    return dir.str() + "package";
}

// Runs the client to its end and returns its exit code and output. The common options go after the
// caller's, so a caller's last option is never the last on the real command line.
ProgramResult runClient(const testsupport::TempDir& dir, std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), {"--storage", dir.str() + "storage", "--headless", "--fast"});
    return testsupport::runProgram(GC_GAMECLIENT, arguments, {"SDL_AUDIODRIVER=dummy"});
}

bool has(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

} // namespace

TEST(GameClientRun, EveryOutcomeHasItsExitStatusAndOneClearLine)
{
    // One run of the client: the launcher script and arguments it gets, and the exit code and
    // pieces of output it must produce.
    struct Case {
        const char* what;
        const char* launcher; // null: the package has none
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> shown;
    };
    // Status 0 is a run that went well, 2 a command line that was refused, and 1 a run that was
    // accepted but failed. In the case of the missing value, runClient() puts --storage right
    // after --frames, and that must not pass for a number. Frame 100000 gets past the command line
    // because --frames 0 sets no limit; it fails only when the launcher ends the game first, hence
    // 1 and not 2. The two cases without --frames end only because their scripts end them.
    const Case cases[] = {
        {"a normal run", "print('launched')", {"--frames", "3"}, 0, {"launched", "end script ran"}},
        {"the exit statuses in the help", "", {"--help"}, 0, {"Exit status:", "  1  ", "  2  a wrong command line"}},
        {"an unknown option", "", {"--bogus"}, 2, {"unknown option: --bogus"}},
        {"a missing option value", "", {"--frames"}, 2, {"--frames needs"}},
        {"no launcher", nullptr, {"--frames", "3"}, 1,
         {"no script assets/script/launcher.lua", "the game did not start"}},
        {"a launcher that does not compile", "local = 1", {"--frames", "3"}, 1,
         {"[LUA ERROR]", "launcher.lua:1:", "the game did not start"}},
        {"a launcher that fails", "error('broken start')", {"--frames", "3"}, 1,
         {"broken start", "the game did not start"}},
        {"a screenshot that cannot be written", "", {"--frames", "2", "--screenshot", "no/such/folder/shot.png"}, 1,
         {"the screenshot could not be written to no/such/folder/shot.png"}},
        {"a screenshot frame never reached", "CLaunchMgr:getInstance():endGame()",
         {"--frames", "0", "--screenshot", "shot.png", "--screenshot-frame", "100000"}, 1,
         {"no screenshot: the run ended before frame 100000"}},
        {"the game ends itself", "CLaunchMgr:getInstance():endGame()", {}, 0, {"end script ran"}},
        {"an autoplayed game ends its main loop", "engine.Director:getInstance():endMainLoop()", {"--autoplay"}, 0,
         {"end script ran", "gameclient summary: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a launcher written for one case cannot turn up in the
        // case that must have none.
        testsupport::TempDir dir;
        std::vector<std::string> arguments{"--package", makePackage(dir, c.launcher)};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramResult run = runClient(dir, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // Each piece may stand anywhere in the output; their order is not checked.
        for (const std::string& line : c.shown)
            EXPECT_TRUE(has(run.output, line)) << line << "\n" << run.output;
    }
}

// The scripts know they are to play by themselves; the run ends with its summary, and each chosen
// frame is written under its own number.
TEST(GameClientRun, AutoplayTellsTheScriptsAndEndsWithASummaryAndItsScreenshots)
{
    testsupport::TempDir dir;
    // tostring() is needed because os.getenv() returns nil for an unset variable, and joining nil
    // to a string is an error in Lua. The second run below depends on this to print "autoplay:
    // nil".
    const std::string package = makePackage(dir, "print('autoplay: ' .. tostring(os.getenv('GAMECLIENT_AUTOPLAY')))");
    const ProgramResult run = runClient(dir, {"--package", package, "--frames", "6", "--autoplay", "--screenshot",
                                              dir.str() + "shot-{frame}.png", "--screenshot-frame", "2",
                                              "--screenshot-frame", "5"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "autoplay: 1")) << run.output;
    // Six frames are run and two of them write screenshots, which leaves 6 - 2 = 4 in the timing.
    EXPECT_TRUE(has(run.output, "gameclient summary: 4 frames timed, average ")) << "less the screenshots' "
                                                                                  << run.output;
    EXPECT_TRUE(has(run.output, " ms (frame ")) << run.output;
    // The size check only rules out missing or nearly empty files; the image itself is not
    // examined.
    for (const char* shot : {"shot-2.png", "shot-5.png"})
        EXPECT_GT(testsupport::readWholeFile(dir.file(shot)).size(), 100u) << shot;
    // The last frame of the run was not asked for, so it must not leave a file of its own.
    EXPECT_FALSE(std::filesystem::exists(dir.file("shot-6.png")));

    // The same package without --autoplay: neither the variable nor the summary may appear.
    const ProgramResult plain = runClient(dir, {"--package", package, "--frames", "2"});
    EXPECT_TRUE(has(plain.output, "autoplay: nil")) << plain.output;
    EXPECT_FALSE(has(plain.output, "gameclient summary")) << plain.output;
}

TEST(GameClientRun, TheConsoleShowsWarningsAndErrorsAndTheLogFileEverything)
{
    testsupport::TempDir dir;
    const std::string package = makePackage(dir, "print('launched')");
    // The start-up line serves as a sample of an ordinary log message: it must be in the file but
    // not on the console. What a script prints reaches the console even so.
    const ProgramResult quiet = runClient(dir, {"--package", package, "--frames", "2"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    const std::string logFile = testsupport::readWholeFile(dir.file("storage/gameclient.log"));
    EXPECT_TRUE(has(logFile, ">>>>>>>>>CGameApp::Init")) << logFile;
    EXPECT_FALSE(has(quiet.output, ">>>>>>>>>CGameApp::Init")) << quiet.output;
    EXPECT_TRUE(has(quiet.output, "launched"));

    // With --verbose the same start-up line has to show on the console as well.
    const ProgramResult verbose = runClient(dir, {"--package", package, "--frames", "2", "--verbose"});
    ASSERT_EQ(verbose.exitCode, 0) << verbose.output;
    EXPECT_TRUE(has(verbose.output, ">>>>>>>>>CGameApp::Init")) << verbose.output;
}

// Without --frames, and with a launcher that does not end the game, nothing but the signal ends
// these runs. Exit code 0 and the end script's output show that the client left through its
// ordinary shut-down instead of being killed by the signal.
TEST(GameClientRun, StopSignalsEndARunWithoutFramesThroughTheShutDown)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        testsupport::TempDir dir;
        const std::string package = makePackage(dir, "print('launched')");
        // Started directly and not through runClient(), which waits for the program to end and
        // would never get to send the signal.
        testsupport::BackgroundProgram client(
            GC_GAMECLIENT, {"--package", package, "--storage", dir.str() + "storage", "--headless"});
        // Waiting for the launcher's output makes sure that the signal meets a client that is
        // already running its scripts.
        ASSERT_TRUE(client.waitForOutput("launched")) << client.output();
        // The client has 20 seconds to end. This is fatal because the output checked below is
        // complete only after the exit.
        ASSERT_EQ(client.stop(std::chrono::seconds(20), signal), 0) << client.output();
        EXPECT_TRUE(has(client.output(), "shutting down")) << client.output();
        EXPECT_TRUE(has(client.output(), "end script ran")) << client.output();
    }
}
