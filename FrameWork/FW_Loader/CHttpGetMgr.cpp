/*
 * Fetches a JSON answer with one HTTP GET and turns it into a version text and a flat list of
 * servers. The two request calls store their receiver and share RequestHttp; the response comes
 * back through the singleton to OnCompleted, which has the body parsed and then reports a result
 * code. Receivers are stored in the manager and not with the request, so an answer goes to
 * whichever ones are stored when it arrives. The parsed servers stay here until the next accepted
 * answer, and scripts fetch them with GetServerList after the result has been reported.
 */
#include "FrameWork/FW_Loader/CHttpGetMgr.h"

#include "engine/script/ScriptCall.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <charconv>

namespace {

constexpr const char* kRequestTag = "GET immediate PHP";

// Ended only by destroyInstance(): at exit, managers still reach each other while they go.
CHttpGetMgr* g_httpGetMgr = nullptr;

using JsonValue = rapidjson::Value;

// The value must be a JSON object, which FindMember requires; callers test IsObject first. The
// pointer returned points into the parsed document and dies with it.
const JsonValue* member(const JsonValue& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// Fields of the wrong type read as missing.
std::string stringField(const JsonValue& object, const char* name)
{
    const JsonValue* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

int intField(const JsonValue& object, const char* name)
{
    const JsonValue* value = member(object, name);
    // IsInt holds only for whole numbers that fit 32 bits, so 3000000000 or 1.5 reads as 0, like a
    // missing field.
    return value && value->IsInt() ? value->GetInt() : 0;
}

// A string of digits ("0" when missing); a plain integer is taken as well.
int digitsField(const JsonValue& object, const char* name)
{
    const JsonValue* value = member(object, name);
    if (value && value->IsInt())
        return value->GetInt();
    if (!value || !value->IsString())
        return 0;
    int number = 0;
    const char* text = value->GetString();
    // Reading stops at the first character that is not a digit: "8080x" gives 8080. Text without
    // leading digits, or a number too large for int, leaves the 0 set above.
    std::from_chars(text, text + value->GetStringLength(), number);
    return number;
}

const JsonValue* arrayField(const JsonValue& object, const char* name)
{
    const JsonValue* value = member(object, name);
    return value && value->IsArray() ? value : nullptr;
}

SERVER_LIST_ITEM readServer(const JsonValue& server, int index, int areaId, const std::string& areaName)
{
    SERVER_LIST_ITEM item;
    item.sn = digitsField(server, "sn");
    item.name = stringField(server, "name");
    item.type = intField(server, "type");
    item.state = digitsField(server, "state");
    item.ip = stringField(server, "ip");
    item.port = digitsField(server, "port");
    item.status = intField(server, "status");
    item.tips = stringField(server, "tips");
    item.time = stringField(server, "time");
    // The id below is built from this position: type 2 at index 5 gives 2 * 1000 + 5 = 2005.
    item.index = index;
    // Wide arithmetic: a huge type wraps instead of overflowing.
    item.id = static_cast<int>(int64_t(item.type) * 1000 + index);
    item.areaId = areaId;
    item.areaName = areaName;
    return item;
}

} // namespace

CHttpGetMgr* CHttpGetMgr::getInstance()
{
    if (!g_httpGetMgr)
        g_httpGetMgr = new CHttpGetMgr();
    return g_httpGetMgr;
}

void CHttpGetMgr::destroyInstance()
{
    delete g_httpGetMgr;
    g_httpGetMgr = nullptr;
}

void CHttpGetMgr::RequestPhp(const std::string& url, Completion completion)
{
    // Stored before sending, because report() reads it when the answer comes. The script callback
    // is left as it is, so one answer can reach both receivers.
    m_completion = std::move(completion);
    RequestHttp(url);
}

void CHttpGetMgr::RequestPhpByLua(const std::string& url, int callback)
{
    m_luaCallback = callback;
    RequestHttp(url);
}

void CHttpGetMgr::setTimeouts(int connectSeconds, int readSeconds)
{
    m_connectTimeout = connectSeconds;
    m_readTimeout = readSeconds;
}

void CHttpGetMgr::RequestHttp(const std::string& url)
{
    engine::HttpRequest request;
    request.setUrl(url);
    request.setRequestType(engine::HttpRequest::Type::GET);
    request.setTag(kRequestTag);
    // Captures nothing and looks the manager up on arrival, so no pointer to a destroyed manager
    // is held; an answer after destroyInstance() creates a new one.
    request.setResponseCallback([](const engine::HttpResponse& response) { getInstance()->OnCompleted(response); });
    // The client takes its settings when a request is sent: these apply to this request only.
    engine::HttpClient* client = engine::HttpClient::getInstance();
    // The client is shared, so its three settings are saved here and put back after sending;
    // otherwise other requests would inherit this manager's limits.
    const int connect = client->getTimeoutForConnect();
    const int read = client->getTimeoutForRead();
    const size_t maxBytes = client->getMaxResponseSize();
    client->setTimeoutForConnect(m_connectTimeout);
    client->setTimeoutForRead(m_readTimeout);
    client->setMaxResponseSize(m_maxAnswerBytes);
    client->sendImmediate(std::move(request));
    client->setTimeoutForConnect(connect);
    client->setTimeoutForRead(read);
    client->setMaxResponseSize(maxBytes);
}

void CHttpGetMgr::OnCompleted(const engine::HttpResponse& response)
{
    engine::log("%s completed", response.getHttpRequest().getTag().c_str());
    engine::log("response code: %ld", response.getResponseCode());
    if (!response.isSucceed()) {
        engine::log("response failed");
        engine::log("error buffer: %s", response.getErrorBuffer().c_str());
        // The version text and servers of the last accepted answer stay in place after a failure.
        report(HTTP_GET_FAILED);
        return;
    }
    report(parseAnswer(response.getResponseData()));
}

int CHttpGetMgr::parseAnswer(const std::string& body)
{
    rapidjson::Document answer;
    // Iterative: deeply nested input cannot exhaust the stack.
    answer.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    if (answer.HasParseError() || !answer.IsObject()) {
        engine::log("GetParseError %s\n",
                    answer.HasParseError() ? rapidjson::GetParseError_En(answer.GetParseError()) : "not an object");
        return HTTP_GET_NOT_JSON;
    }
    // Tested before the clearing below, so a refused answer keeps the old lists. A missing or
    // non-integer "ret" reads as 0 and passes.
    if (intField(answer, "ret") != 0)
        return HTTP_GET_RET_ERROR;
    m_servers.clear();
    m_areaServerCounts.clear();
    m_versionList = stringField(answer, "vsn_list");
    const JsonValue* areas = arrayField(answer, "sn_list");
    // Still a success, but with no servers, since the old ones were cleared above.
    if (!areas)
        return HTTP_GET_SUCCESS;
    for (const JsonValue& area : areas->GetArray()) {
        if (!area.IsObject())
            continue;
        const int areaId = digitsField(area, "sub_area_id");
        const std::string areaName = stringField(area, "sub_area_name");
        int count = 0;
        if (const JsonValue* servers = arrayField(area, "sn_list")) {
            for (const JsonValue& server : servers->GetArray()) {
                if (!server.IsObject())
                    continue;
                // The index runs on across areas: after a first area with 3 servers, the second
                // area starts at 4.
                m_servers.push_back(readServer(server, int(m_servers.size()) + 1, areaId, areaName));
                ++count;
            }
        }
        // An area without a server array is counted as 0; entries that are not objects get no
        // count at all.
        m_areaServerCounts.push_back(count);
    }
    return HTTP_GET_SUCCESS;
}

void CHttpGetMgr::report(int result)
{
    engine::callScriptHandler(m_luaCallback, result);
    // A copy: the completion may send the next request, which replaces the stored one.
    if (const Completion completion = m_completion)
        completion(result, std::string());
}

void CHttpGetMgr::GetServerList(int callback) const
{
    // Handlers below 1 are treated as no callback, which covers the default of -1.
    if (callback < 1)
        return;
    if (m_servers.empty()) {
        engine::callScriptHandler(callback);
        return;
    }
    // A copy: the callback may ask for the list again.
    const std::vector<SERVER_LIST_ITEM> servers = m_servers;
    for (const SERVER_LIST_ITEM& s : servers)
        engine::callScriptHandler(callback, s.id, s.type, s.index, s.sn, s.name, s.ip, s.port, s.state, s.status, s.tips,
                           s.time, s.areaId, s.areaName);
}
