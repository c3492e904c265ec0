// The demo's launcher against the development version server, headless: a first start installs
// the packs from the package and the update from the server, a second start finds nothing to do.

#include "VersionServerRun.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::readWholeFile;

namespace {

class DemoLaunchFlowTest : public ::testing::Test {
protected:
    testsupport::ProgramResult runDemo(const std::string& versionServer)
    {
        return testsupport::runProgram(
            GC_GAMECLIENT,
            // Verbose: the checks below read the flow's log lines, which the console shows only then.
            {"--package", GC_DEMO_PACKAGE_DIR, "--storage", storage.str(), "--headless", "--fast", "--frames", "20000",
             "--verbose"},
            {"GC_VERSION_SERVER=" + versionServer, "GC_DEMO_QUIT_AFTER_LAUNCH=1"}, std::chrono::seconds(120));
    }

    static bool has(const std::string& output, const std::string& text)
    {
        return output.find(text) != std::string::npos;
    }

    testsupport::TempDir storage;
};

TEST_F(DemoLaunchFlowTest, FirstStartInstallsThePackageAndTheUpdateThenEverythingComesFromThePacks)
{
    // The package keeps only what the packs never serve: the title screen is packed.
    const fs::path assets = fs::path(GC_DEMO_PACKAGE_DIR) / "assets";
    ASSERT_TRUE(fs::exists(assets / "pack_assets_001.bin"));
    ASSERT_TRUE(fs::exists(assets / "FileList.txt"));
    ASSERT_FALSE(fs::exists(assets / "script/demo/title.lua"));

    versionservertest::RunningServer server(GC_DEMO_VERSION_DIR);
    ASSERT_TRUE(server.ok()) << server.program().output();

    const auto first = runDemo(server.url(""));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(has(first.output, "version:1.0.0 need unzip")) << first.output;
    EXPECT_TRUE(has(first.output, "launch: update 1.0.1 installed")) << first.output;
    EXPECT_TRUE(has(first.output, "launch: notice: Version 1.0.1 is installed")) << first.output;
    EXPECT_TRUE(has(first.output, "launch: server 1001 Dawn 127.0.0.1:7001 (East)")) << first.output;
    EXPECT_TRUE(has(first.output, "launch: server 1003 Dusk 127.0.0.1:7003 (West)")) << first.output;
    EXPECT_TRUE(has(first.output, "launch: done")) << first.output;
    EXPECT_TRUE(has(first.output, "demo ended after")) << first.output;
    EXPECT_FALSE(has(first.output, "LUA ERROR")) << first.output;
    EXPECT_EQ(readWholeFile(storage.file("version.txt")), "1.0.1#");
    EXPECT_TRUE(fs::exists(storage.file("assets/pack_assets_001.bin")));
    // The scripts remove the update's files once it is installed.
    EXPECT_FALSE(fs::exists(storage.file("assets/pack_update.bin")));

    const auto second = runDemo(server.url(""));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(has(second.output, "need unzip")) << second.output;
    EXPECT_FALSE(has(second.output, "available")) << second.output;
    EXPECT_TRUE(has(second.output, "launch: up to date at 1.0.1")) << second.output;
    EXPECT_TRUE(has(second.output, "launch: notice: Version 1.0.1 is installed")) << second.output;
    EXPECT_TRUE(has(second.output, "demo ended after")) << second.output;
    EXPECT_FALSE(has(second.output, "LUA ERROR")) << second.output;
}

TEST_F(DemoLaunchFlowTest, WithoutAVersionServerTheGameStartsOnThePackagesFiles)
{
    const sockettest::RefusingPort nobody;
    const auto run = runDemo("http://127.0.0.1:" + std::to_string(nobody.port()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "launch: the version server cannot be reached")) << run.output;
    EXPECT_TRUE(has(run.output, "launch: notice: Welcome to the demo, version 1.0.0.")) << run.output;
    EXPECT_TRUE(has(run.output, "demo ended after")) << run.output;
    EXPECT_EQ(readWholeFile(storage.file("version.txt")), "1.0.0#");
}

} // namespace
