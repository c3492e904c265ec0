/*
 * Checks the version server by running it as a separate program and talking to it over HTTP. The
 * fixture lays out a temporary folder with a version list, a server list and an update built by
 * the pack tool. Most tests then start a RunningServer on that folder and compare its replies with
 * the files on disk. One test goes through the game's own CHttpGetMgr, the others send raw
 * requests, and the last runs the program directly to check its exit codes and messages.
 */
#include "VersionServerRun.h"

#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "FrameWork/FW_Util/Md5Util.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "support/MainThreadWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using testsupport::readWholeFile;
using versionservertest::rawRequest;
using versionservertest::RunningServer;

namespace {

// Two areas holding three servers. The launch test expects ids 1001 and 2003, which fit area times
// 1000 plus sn: 1 * 1000 + 1 and 2 * 1000 + 3.
constexpr const char* kServers = R"([
  {"sub_area_id": "1", "sub_area_name": "East", "sn_list": [
    {"sn": "1", "name": "Dawn", "type": 1, "state": "1", "ip": "127.0.0.1", "port": "7001", "status": 0, "tips": "", "time": ""},
    {"sn": "2", "name": "Noon", "type": 1, "state": "1", "ip": "127.0.0.1", "port": "7002", "status": 0, "tips": "", "time": ""}]},
  {"sub_area_id": "2", "sub_area_name": "West", "sn_list": [
    {"sn": "3", "name": "Dusk", "type": 2, "state": "2", "ip": "127.0.0.1", "port": "7003", "status": 1, "tips": "busy", "time": ""}]}])";

class VersionServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters, because paths below are made by plain joining, as in root +
        // "update/1.0.1". The old and new folders lie beside served, outside what the server is
        // given.
        root = dir.str() + "served/";
        dir.write("served/versions.txt", "1.0.1|1.0.1|\n");
        dir.write("served/servers.json", kServers);
        dir.write("old/data/a.bin", "first");
        dir.write("new/data/a.bin", "second, longer");
        // The output folder carries the version number that the request paths use, so
        // /update/1.0.1/ has real files behind it.
        const auto update = testsupport::runProgram(
            GC_PACKTOOL, {"update", dir.str() + "old", dir.str() + "new", root + "update/1.0.1"});
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // half-built folder. TearDown still runs.
        ASSERT_EQ(update.exitCode, 0) << update.output;
    }
    void TearDown() override
    {
        // The order matters: with the client gone, whatever is still queued for the main thread
        // runs while the CHttpGetMgr instance still exists.
        engine::HttpClient::destroyInstance();
        engine::drainMainThreadQueue();
        CHttpGetMgr::destroyInstance();
    }

    testsupport::TempDir dir;
    std::string root;
};

TEST_F(VersionServerTest, TheLaunchFlowReadsItsVersionListAndServers)
{
    RunningServer server(root);
    ASSERT_TRUE(server.ok()) << server.program().output();
    engine::markMainThread();
    std::optional<int> result;
    CHttpGetMgr::getInstance()->RequestPhp(server.url("/version?channel=demo"),
                                           [&](int r, const std::string&) { result = r; });
    // The callback writes to the local result, so the test has to keep draining until it has run.
    // The assert also guards the dereference of the optional below.
    ASSERT_TRUE(testsupport::drainUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, HTTP_GET_SUCCESS);
    // The file ends in a newline, which must not show up in the list the game reads.
    EXPECT_EQ(CHttpGetMgr::getInstance()->GetVersionList(), "1.0.1|1.0.1|");
    const auto& servers = CHttpGetMgr::getInstance()->getServers();
    // Stops the test before the indexing below could run past the end. The areas are flattened in
    // order, so index 2 is the one server of West.
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0].id, 1001);
    EXPECT_EQ(servers[2].id, 2003);
    EXPECT_EQ(servers[2].areaName, "West");
    EXPECT_EQ(servers[2].port, 7003);
}

TEST_F(VersionServerTest, UpdateFilesAreListedWithTheirDigestsAndServedWhole)
{
    RunningServer server(root);
    ASSERT_TRUE(server.ok()) << server.program().output();
    const auto list = rawRequest(server.port(), "GET", "/update/1.0.1/files");
    ASSERT_EQ(list.status, 200);
    for (const char* name : {"pack_update.bin", "pack_update_record.bin", "pack_update_md5.bin"}) {
        const std::string bytes = readWholeFile(root + "update/1.0.1/" + name);
        // The closing newline makes the size match in full; without it an expected size of 12
        // would also be found in 120.
        EXPECT_NE(list.body.find(std::string(name) + " " + CMd5Util::GetMd5CodeByString(bytes) + " " +
                                 std::to_string(bytes.size()) + "\n"),
                  std::string::npos)
            << list.body;
        const auto file = rawRequest(server.port(), "GET", std::string("/update/1.0.1/") + name);
        EXPECT_EQ(file.status, 200) << name;
        EXPECT_EQ(file.body, bytes) << name;
    }
}

TEST_F(VersionServerTest, NothingOutsideTheUpdateFilesIsServed)
{
    // Lies beside served. From served/update/1.0.1, three steps up lead to this very file, so the
    // first case below names something that exists.
    dir.write("secret.txt", "not for the network");
    RunningServer server(root);
    ASSERT_TRUE(server.ok()) << server.program().output();
    // Unknown or forbidden paths give 404, while a known path with the wrong method gives 405.
    const struct {
        const char* method;
        const char* target;
        int status;
    } cases[] = {
        {"GET", "/update/1.0.1/../../../secret.txt", 404},
        {"GET", "/update/../secret.txt", 404},
        {"GET", "/update/1.0.1/%2e%2e/versions.txt", 404},
        {"GET", "/update/1.0.1/versions.txt", 404},
        {"GET", "/update/1.0.2/files", 404},
        {"GET", "/update/1..0/files", 404},
        {"GET", "/versions.txt", 404},
        {"GET", "/", 404},
        {"POST", "/version", 405},
    };
    for (const auto& c : cases) {
        const auto reply = rawRequest(server.port(), c.method, c.target);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        // The body is checked apart from the status, since an error reply could still carry the
        // file's text.
        EXPECT_EQ(reply.body.find("not for the network"), std::string::npos) << c.target;
    }
}

TEST_F(VersionServerTest, TheFolderIsReadAfreshForEveryRequest)
{
    RunningServer server(root);
    ASSERT_TRUE(server.ok()) << server.program().output();
    const auto before = rawRequest(server.port(), "GET", "/version");
    EXPECT_NE(before.body.find(R"("vsn_list":"1.0.1|1.0.1|")"), std::string::npos) << before.body;
    // Rewritten while the same server keeps running, so a list cached at start would fail the
    // checks below.
    dir.write("served/versions.txt", "1.0.2|1.0.2|");
    const auto reply = rawRequest(server.port(), "GET", "/version");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find(R"({"ret":0,"vsn_list":"1.0.2|1.0.2|","sn_list":[{"sub_area_id":"1")"), std::string::npos)
        << reply.body;
    // Cut-off JSON. A running server answers it with 500, whereas a bad server list at start ends
    // the program, as the last test shows.
    dir.write("served/servers.json", "[{");
    EXPECT_EQ(rawRequest(server.port(), "GET", "/version").status, 500);
}

TEST_F(VersionServerTest, ItEndsCleanlyWhenAskedTo)
{
    RunningServer server(root);
    ASSERT_TRUE(server.ok()) << server.program().output();
    EXPECT_EQ(rawRequest(server.port(), "GET", "/version").status, 200);
    // The exit code must be 0, and the output is searched after the stop, when the program has
    // ended.
    EXPECT_EQ(server.program().stop(), 0);
    EXPECT_NE(server.program().output().find("GET /version 200"), std::string::npos) << server.program().output();
}

TEST_F(VersionServerTest, CommandLineAndFolderProblemsAreReported)
{
    const auto help = testsupport::runProgram(GC_VERSION_SERVER, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: version_server --root DIR"), std::string::npos);

    // Exit code 2 stands for a bad command line: no root, a port above 65535, or an unknown
    // option. Problems with the folder's contents give 1 instead.
    EXPECT_EQ(testsupport::runProgram(GC_VERSION_SERVER, {}).exitCode, 2);
    EXPECT_EQ(testsupport::runProgram(GC_VERSION_SERVER, {"--root", root, "--port", "70000"}).exitCode, 2);
    EXPECT_EQ(testsupport::runProgram(GC_VERSION_SERVER, {"--root", root, "--bogus"}).exitCode, 2);

    const auto missing = testsupport::runProgram(GC_VERSION_SERVER, {"--root", dir.str() + "nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("no folder"), std::string::npos) << missing.output;

    // Valid JSON of the wrong shape, so the message must come from the check of the structure and
    // not from the parser.
    dir.write("served/servers.json", R"({"not": "a list"})");
    const auto broken = testsupport::runProgram(GC_VERSION_SERVER, {"--root", root});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.output.find("servers.json: expected an array of areas"), std::string::npos) << broken.output;
}

} // namespace
