// The demo played end to end as scripts/run-demo.sh plays it headless: the version server and
// the game server on free loopback ports, and two players ("hero" and "guest"), each a gameclient
// process of its own with its own storage folder, playing the scripted session at the same time.

#include "../tools/demo_server/ServerProcess.h"
#include "../tools/version_server/VersionServerRun.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using testsupport::ProgramResult;

// Both constants serve twice: they build the --size argument and are the dimensions expected in
// each screenshot's PNG header.
constexpr int kWidth = 480;
constexpr int kHeight = 270;
// Well above the scripted session (under two minutes of game time, 3600 frames), which ends the
// game itself.
constexpr const char* kFrameCap = "6000";
// At the fixed step of 0.0333 s these frames fall about 1 s and 10 s into game time. Both lie far
// below the frame cap, and play() asks for the same list that the test later looks for on disk.
const std::vector<int> kScreenshotFrames = {30, 300};

// A password for this run only, as run-demo.sh makes one.
std::string freshPassword()
{
    std::random_device random;
    std::string password;
    // Each draw picks one hex digit, so the result has 16 characters and needs no quoting in an
    // environment entry.
    for (int i = 0; i < 16; ++i)
        password += "0123456789abcdef"[random() % 16];
    return password;
}

bool has(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

// The game's own summary line of the session.
struct GameSummary {
    // Tells a missing summary line from one whose counts are all zero.
    bool found = false;
    int monstersKilled = 0, mapsVisited = 0, skillsCast = 0, sent = 0, received = 0;
};

// Takes the first summary line in the output. For example "demo summary: monsters killed 3, maps
// visited 2, skills cast 5, messages sent 40, received 90" gives {true, 3, 2, 5, 40, 90}. Output
// without such a line gives found = false and zeros.
GameSummary gameSummary(const std::string& output)
{
    // The two raw strings join into one pattern that must match on a single line, with the comma
    // and space at the end of the first half. Being static, it is compiled only once.
    static const std::regex line(R"(demo summary: monsters killed (\d+), maps visited (\d+), skills cast (\d+), )"
                                 R"(messages sent (\d+), received (\d+))");
    std::smatch found;
    if (!std::regex_search(output, found, line))
        return {};
    // The values are assigned by position, so the capture groups and the fields of GameSummary
    // have to stay in the same order.
    return {true, std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3]), std::stoi(found[4]),
            std::stoi(found[5])};
}

struct PngSize {
    uint32_t width = 0, height = 0;
};

// The size in a PNG file's header; zero when the file is no PNG.
PngSize pngSize(const std::filesystem::path& file)
{
    const std::string bytes = testsupport::readWholeFile(file);
    // The 24 bytes are the 8-byte signature, the chunk length, the name IHDR, the width and the
    // height. The size is tested first, so the reads below stay inside the string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    // PNG stores numbers with the highest byte first: 00 00 01 E0 gives 1 * 256 + 224 = 480. The
    // cast to unsigned char keeps a byte such as E0 from being widened as a negative number.
    const auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

class DemoSessionTest : public ::testing::Test {
protected:
    // One client process: who plays, where it stores its files, and what came of it. run stays
    // empty until playBoth() fills it in.
    struct Player {
        std::string account;
        std::string other; // the other player's account
        testsupport::TempDir storage;
        ProgramResult run;

        std::string log() const { return testsupport::readWholeFile(storage.file("gameclient.log")); }
    };

    // Starts one client and returns at once; the future delivers its exit code and output when the
    // process has ended.
    std::future<ProgramResult> play(Player& player, const std::string& versionServer, uint16_t gamePort)
    {
        // Paths are appended straight to storage.str(), which therefore has to end in a separator.
        // The client puts the frame number in place of {frame}.
        std::vector<std::string> arguments{"--package", GC_DEMO_PACKAGE_DIR, "--storage", player.storage.str(),
                                           "--headless", "--fast", "--dt", "0.0333", "--autoplay", "--frames", kFrameCap,
                                           "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                           "--screenshot", player.storage.str() + "screenshots/frame-{frame}.png"};
        for (int frame : kScreenshotFrames)
            arguments.insert(arguments.end(), {"--screenshot-frame", std::to_string(frame)});
        // The folder is made before the client starts, so that the screenshots have somewhere to
        // go.
        std::filesystem::create_directories(player.storage.file("screenshots"));
        // The servers' addresses and the login reach the client through its environment. SDL's
        // dummy audio driver lets it run without a sound device.
        const std::vector<std::string> environment{
            "GC_VERSION_SERVER=" + versionServer, "DEMO_SERVER=127.0.0.1:" + std::to_string(gamePort),
            "DEMO_ACCOUNT=" + player.account, "DEMO_SERVER_PASSWORD=" + password, "SDL_AUDIODRIVER=dummy"};
        // The launch policy matters: a deferred task would never report ready, and the wait loop
        // in playBoth() would not end. The lists are captured by value because the task outlives
        // this function's locals.
        return std::async(std::launch::async, [arguments, environment] {
            return testsupport::runProgram(GC_GAMECLIENT, arguments, environment, std::chrono::seconds(200));
        });
    }

    // Both players at once; the game server's output is read meanwhile, so its pipe never fills.
    void playBoth(demoservertest::ServerProcess& gameServer, const std::string& versionServer, uint16_t gamePort)
    {
        // Both clients are started before either is waited for; each must be in the game with the
        // other for the "appeared" checks to hold.
        auto first = play(hero, versionServer, gamePort);
        auto second = play(guest, versionServer, gamePort);
        // The futures are waited for in turn, but the server's output is read every 100 ms in both
        // waits. It makes no difference which player finishes first.
        for (auto* run : {&first, &second}) {
            while (run->wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                gameServer.Output();
        }
        hero.run = first.get();
        guest.run = second.get();
    }

    // One value for the whole test: the game server and both clients must be given the same
    // password.
    const std::string password = freshPassword();
    // The names are crossed, each player's other being the second one's account, so a renamed
    // account has to be changed in both lines.
    Player hero{"hero", "guest", {}, {}};
    Player guest{"guest", "hero", {}, {}};
};

TEST_F(DemoSessionTest, TwoPlayersPlayTheScriptedSessionOnOneServerAndSeeEachOther)
{
    versionservertest::RunningServer versionServer(GC_DEMO_VERSION_DIR);
    ASSERT_TRUE(versionServer.ok()) << versionServer.program().output();
    // Port 0 lets the system choose a free port, which WaitForPort() then reports. The spawns path
    // is joined by the preprocessor's literal concatenation, so GC_SOURCE_DIR must be a string
    // literal.
    demoservertest::ServerProcess gameServer({"--port", "0", "--spawns", GC_SOURCE_DIR "/demo/server/spawns.json"},
                                             {{"DEMO_SERVER_PASSWORD", password}});
    const uint16_t gamePort = gameServer.WaitForPort();
    // Stops here, with what the server printed, rather than launching clients that have nothing to
    // connect to.
    ASSERT_NE(gamePort, 0) << gameServer.Output();

    playBoth(gameServer, versionServer.url(""), gamePort);

    for (const Player* player : {&hero, &guest}) {
        SCOPED_TRACE(player->account);
        const std::string& output = player->run.output;
        EXPECT_EQ(player->run.exitCode, 0) << output;
        EXPECT_TRUE(has(output, "gameclient summary: ")) << output;
        EXPECT_TRUE(has(output, "[net] logged in: " + player->account + " is player ")) << output;
        const GameSummary summary = gameSummary(output);
        // Fatal, since the counts below would all be zero without a summary line and only hide the
        // real cause.
        ASSERT_TRUE(summary.found) << output;
        // Lower bounds, not exact counts: at least one kill, and a second map to show that the
        // player moved on.
        EXPECT_GE(summary.monstersKilled, 1) << output;
        EXPECT_GE(summary.mapsVisited, 2) << output;
        EXPECT_GT(summary.sent, 0) << output;
        EXPECT_GT(summary.received, 0) << output;
        // The two fragments part after "appear", so neither line can satisfy the other's check:
        // one proves that the message arrived, the other that the game acted on it.
        EXPECT_TRUE(has(output, "(" + player->other + ") appeared")) << "the server named the other player\n" << output;
        EXPECT_TRUE(has(output, "(" + player->other + ") appears at")) << "the game showed the other player\n"
                                                                       << output;
        // Script errors are looked for in both the console output and the log file, and either one
        // fails the player.
        EXPECT_FALSE(has(output, "LUA ERROR")) << output;
        EXPECT_FALSE(has(player->log(), "LUA ERROR")) << player->log();
        for (int frame : kScreenshotFrames) {
            const auto shot = player->storage.file("screenshots/frame-" + std::to_string(frame) + ".png");
            // A file that is no PNG gives 0 x 0 and so fails both size checks.
            const PngSize size = pngSize(shot);
            EXPECT_EQ(size.width, uint32_t(kWidth)) << shot;
            EXPECT_EQ(size.height, uint32_t(kHeight)) << shot;
        }
    }
    // Read once both clients have ended, so both logins are in it, and before the server is
    // stopped.
    const std::string served = gameServer.Output();
    EXPECT_TRUE(has(served, "logged in as \"hero\"")) << served;
    EXPECT_TRUE(has(served, "logged in as \"guest\"")) << served;
    EXPECT_EQ(gameServer.Stop(), 0);
}

} // namespace
