/*
 * Drives the server list download end to end: a loopback HTTP server on this machine answers,
 * CHttpGetMgr fetches and parses, and the tests look at the result code, the version list, the
 * parsed servers and the calls a script receives. Answers are delivered while the main thread
 * queue is drained, so request() pumps that queue until its callback has run. resultOf() adds a
 * server that gives one fixed reply. The manager is a singleton, so within a test the lists of one
 * request are still there when the next one starts.
 */
#include "LoaderFixture.h"

#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/MainThreadWait.h"
#include "support/TestCertificate.h"

#include <memory>
#include <optional>

namespace {

using loopback::LoopbackHttpServer;

// Some numbers are written as strings ("sn", "state", "port", "sub_area_id") and others as plain
// numbers ("type", "status"). The parser has to accept both spellings, as the calls expected
// further down show.
constexpr const char* kTwoAreas = R"({"ret": 0, "vsn_list": "1.3.2|1.2.15|",
  "sn_list": [
    {"sub_area_id": "7", "sub_area_name": "East", "sn_list": [
      {"sn": "11", "name": "Dawn", "type": 1, "state": "1", "ip": "10.0.0.1", "port": "7001", "status": 0, "tips": "new", "time": "09:00"},
      {"sn": "12", "name": "Noon", "type": 1, "state": "2", "ip": "10.0.0.2", "port": "7002", "status": 1, "tips": "", "time": ""},
      {"sn": "13", "name": "Dusk", "type": 1, "state": "1", "ip": "10.0.0.3", "port": "7003", "status": 0, "tips": "", "time": ""}]},
    {"sub_area_id": "8", "sub_area_name": "West", "sn_list": [
      {"sn": "21", "name": "Frost", "type": 1, "state": "1", "ip": "10.0.1.1", "port": "7101", "status": 0, "tips": "", "time": ""},
      {"sn": "22", "name": "Thaw", "type": 1, "state": "3", "ip": "10.0.1.2", "port": "7102", "status": 2, "tips": "full", "time": "10:30"}]}]})";

class CHttpGetMgrTest : public LoaderFixture {
protected:
    static CHttpGetMgr* http() { return CHttpGetMgr::getInstance(); }

    // Asks the URL and waits (bounded) for the reported result.
    std::optional<int> request(const std::string& url)
    {
        // The result is shared with the callback, so a callback that runs after the wait has given
        // up still writes to live memory instead of a finished stack frame.
        auto result = std::make_shared<std::optional<int>>();
        http()->RequestPhp(url, [result](int r, const std::string&) { *result = r; });
        EXPECT_TRUE(testsupport::drainUntil([&] { return result->has_value(); }, std::chrono::seconds(10))) << url;
        return *result;
    }

    // Serves the one answer and returns the reported result.
    std::optional<int> resultOf(const std::string& reply)
    {
        // The server must outlive the request. The return value is computed before the local
        // server is destroyed, so it stays up for the whole wait.
        LoopbackHttpServer server([&](const loopback::Request&) { return std::optional<std::string>(reply); });
        return request(server.url("/version"));
    }
};

TEST_F(CHttpGetMgrTest, ServersOfEveryAreaAreNumberedAcrossAreas)
{
    LoopbackHttpServer server([](const loopback::Request&) { return std::optional(loopback::answer(200, kTwoAreas)); });
    ASSERT_EQ(request(server.url("/version?os=1")), HTTP_GET_SUCCESS);
    EXPECT_EQ(http()->GetVersionList(), "1.3.2|1.2.15|");
    const auto& servers = http()->getServers();
    ASSERT_EQ(servers.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(servers[size_t(i)].index, i + 1);
        // The id is type * 1000 + index. With type 1 the third server gets 1003, and the first one
        // of the second area goes on with 1004 because the index does not restart.
        EXPECT_EQ(servers[size_t(i)].id, 1001 + i);
        EXPECT_EQ(servers[size_t(i)].areaId, i < 3 ? 7 : 8);
    }
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_EQ(server.requests().at(0).target, "/version?os=1");

    // The script receives id, type, index, sn, name, ip, port, state, status, tips, time, area id
    // and area name, in this order. Scripts depend on the position of each value.
    http()->GetServerList(recorder("server"));
    EXPECT_EQ(calls(), "server(1001,1,1,11,Dawn,10.0.0.1,7001,1,0,new,09:00,7,East);"
                       "server(1002,1,2,12,Noon,10.0.0.2,7002,2,1,,,7,East);"
                       "server(1003,1,3,13,Dusk,10.0.0.3,7003,1,0,,,7,East);"
                       "server(1004,1,4,21,Frost,10.0.1.1,7101,1,0,,,8,West);"
                       "server(1005,1,5,22,Thaw,10.0.1.2,7102,3,2,full,10:30,8,West)");
}

TEST_F(CHttpGetMgrTest, MissingOrMistypedFieldsReadAsTheirDefaults)
{
    // The string "7" for ret reads as 0, so the answer counts as a success. The server with type 3
    // gets id 3 * 1000 + 1 = 3001, the empty one 0 * 1000 + 2 = 2, and the bare 5 in the area list
    // is passed over.
    ASSERT_EQ(resultOf(loopback::answer(200, R"({"ret": "7", "sn_list": [{"sn_list": [{"type": 3}, {}]}, 5]})")),
              HTTP_GET_SUCCESS);
    EXPECT_EQ(http()->GetVersionList(), "");
    http()->GetServerList(recorder("server"));
    EXPECT_EQ(calls(), "server(3001,3,1,0,,,0,0,0,,,0,);server(2,0,2,0,,,0,0,0,,,0,)");
}

TEST_F(CHttpGetMgrTest, AnEmptyListIsReportedByOneCallWithoutArguments)
{
    ASSERT_EQ(resultOf(loopback::answer(200, R"({"ret": 0, "vsn_list": "1.0.0|"})")), HTTP_GET_SUCCESS);
    http()->GetServerList(recorder("server"));
    // A handler of -1 adds no call, so the record below holds just the one from the line before.
    http()->GetServerList(-1);
    EXPECT_EQ(calls(), "server()");
}

struct AnswerCase {
    const char* what;
    std::string reply;
    int expected;
};

TEST_F(CHttpGetMgrTest, EveryKindOfBadAnswerEndsInItsResult)
{
    // The 404 body would pass as a good answer, so there the status alone decides. The last reply
    // is 4 * 1048576 + 1 = 4194305 bytes long, one byte over 4 MiB. The nested one must end in a
    // result and not exhaust the stack.
    const AnswerCase cases[] = {
        {"ret other than 0", loopback::answer(200, R"({"ret": 5, "vsn_list": "9.9.9|"})"), HTTP_GET_RET_ERROR},
        {"not JSON", loopback::answer(200, "<html>busy</html>"), HTTP_GET_NOT_JSON},
        {"cut short", loopback::answer(200, R"({"ret": 0, "vsn_list": "1.0)"), HTTP_GET_NOT_JSON},
        {"not an object", loopback::answer(200, "[1, 2]"), HTTP_GET_NOT_JSON},
        {"deeply nested", loopback::answer(200, std::string(200000, '[')), HTTP_GET_NOT_JSON},
        {"not found", loopback::answer(404, R"({"ret": 0})"), HTTP_GET_FAILED},
        {"larger than an answer may be", loopback::answer(200, std::string((4u << 20) + 1, ' ')), HTTP_GET_FAILED},
    };
    for (const AnswerCase& c : cases) {
        // A good answer goes first in each round, so the checks after the bad one compare against
        // lists known to be filled.
        ASSERT_EQ(resultOf(loopback::answer(200, kTwoAreas)), HTTP_GET_SUCCESS);
        EXPECT_EQ(resultOf(c.reply), c.expected) << c.what;
        // A refused answer keeps the last good lists.
        EXPECT_EQ(http()->GetVersionList(), "1.3.2|1.2.15|") << c.what;
        EXPECT_EQ(http()->getServers().size(), 5u) << c.what;
    }
}

TEST_F(CHttpGetMgrTest, ARefusedConnectionOrASilentServerFailsTheRequest)
{
    EXPECT_EQ(request("http://127.0.0.1:" + std::to_string(loopback::unusedPort()) + "/version"), HTTP_GET_FAILED);

    // Short time-outs make the silent server fail well inside the ten seconds that request() is
    // willing to wait.
    http()->setTimeouts(1, 1);
    LoopbackHttpServer silent([](const loopback::Request&) { return std::nullopt; });
    engine::LogCapture log;
    EXPECT_EQ(request(silent.url("/version")), HTTP_GET_FAILED);
    EXPECT_TRUE(log.contains("GET immediate PHP completed"));
    EXPECT_TRUE(log.contains("response failed"));
    EXPECT_TRUE(log.contains("error buffer: read time-out"));
}

TEST_F(CHttpGetMgrTest, TheRequestLeavesTheClientsOwnSettingsAlone)
{
    engine::HttpClient* client = engine::HttpClient::getInstance();
    client->setTimeoutForConnect(20);
    client->setTimeoutForRead(40);
    client->setMaxResponseSize(123);
    // There is no wait here: the client's settings must already read as before when the call
    // returns, not just once the request has ended.
    http()->RequestPhpByLua("http://127.0.0.1:" + std::to_string(loopback::unusedPort()) + "/");
    EXPECT_EQ(client->getTimeoutForConnect(), 20);
    EXPECT_EQ(client->getTimeoutForRead(), 40);
    EXPECT_EQ(client->getMaxResponseSize(), 123u);
}

TEST_F(CHttpGetMgrTest, HttpsAnswersOnlyFromAVerifiedServer)
{
    const auto certificate = loopback::makeSelfSignedCertificate("IP:127.0.0.1");
    const auto context = loopback::makeServerContext(certificate);
    LoopbackHttpServer server([](const loopback::Request&) { return std::optional(loopback::answer(200, kTwoAreas)); },
                              context.get());
    // Nothing vouches for the self-signed certificate yet, so the handshake fails. Naming the same
    // certificate as the CA file makes the identical request succeed.
    EXPECT_EQ(request(server.url("/version")), HTTP_GET_FAILED);
    engine::HttpClient::getInstance()->setSslCaFile(storage.write("trusted.pem", certificate.certificatePem));
    EXPECT_EQ(request(server.url("/version")), HTTP_GET_SUCCESS);
    EXPECT_EQ(http()->getServers().size(), 5u);
}

TEST_F(CHttpGetMgrTest, TheScriptCallbackHearsFirstThenTheNativeCompletionAndBothStay)
{
    LoopbackHttpServer server([](const loopback::Request&) { return std::optional(loopback::answer(200, kTwoAreas)); });
    int completions = 0;
    http()->RequestPhp(server.url("/a"), [&](int result, const std::string& text) {
        ++completions;
        run("loaderCalls[#loaderCalls + 1] = 'native(" + std::to_string(result) + "," + text + ")'");
    });
    // This call passes no native callback, yet the one given to RequestPhp hears this answer too.
    // Both requests are started before the queue is drained, which is why the script callback also
    // hears the first answer.
    http()->RequestPhpByLua(server.url("/b"), recorder("script"));
    ASSERT_TRUE(testsupport::drainUntil([&] { return completions == 2; }));
    EXPECT_EQ(calls(), "script(0);native(0,);script(0);native(0,)");
}

} // namespace
