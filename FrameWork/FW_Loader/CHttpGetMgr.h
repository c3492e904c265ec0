#pragma once
// The request to the version server and its JSON answer: the version list text and the list of
// game servers, reported to a script callback and a native completion.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class HttpResponse;
}

// One game server of the answer.
struct SERVER_LIST_ITEM {
    int id = 0;    // type x 1000 + index
    int type = 0;
    int index = 0; // 1-based position over all areas
    int sn = 0;
    std::string name;
    std::string ip;
    int port = 0;
    int state = 0;
    int status = 0;
    std::string tips;
    std::string time;
    std::string areaName;
    int areaId = 0;
};

enum HTTP_GET_RESULT {
    HTTP_GET_SUCCESS = 0,
    HTTP_GET_FAILED = 1,    // no answer, or not a 2xx one
    HTTP_GET_RET_ERROR = 2, // the answer's "ret" is not 0
    HTTP_GET_NOT_JSON = 3,  // the answer is not a JSON object
};

class CHttpGetMgr {
public:
    using Completion = std::function<void(int result, const std::string& text)>;

    static CHttpGetMgr* getInstance();
    static void destroyInstance();

    // Stores the completion, then asks the URL.
    void RequestPhp(const std::string& url, Completion completion);
    // Stores the script callback (-1 = none), then asks the URL.
    void RequestPhpByLua(const std::string& url, int callback = -1);
    // Once per server with its 13 fields; once without arguments when the list is empty.
    void GetServerList(int callback) const;
    const std::string& GetVersionList() const { return m_versionList; }
    const std::vector<SERVER_LIST_ITEM>& getServers() const { return m_servers; }

    // The GET "GET immediate PHP", sent at once with 3-second connect and read time-outs.
    void RequestHttp(const std::string& url);
    void OnCompleted(const engine::HttpResponse& response);

    // Time-outs (seconds) and the largest answer accepted; a larger one fails the request.
    void setTimeouts(int connectSeconds, int readSeconds);
    void setMaxAnswerSize(size_t bytes) { m_maxAnswerBytes = bytes; }

private:
    CHttpGetMgr() = default;

    int parseAnswer(const std::string& body);
    void report(int result);

    int m_luaCallback = -1;
    Completion m_completion;
    std::string m_versionList;
    std::vector<SERVER_LIST_ITEM> m_servers;
    std::vector<int> m_areaServerCounts; // servers of each area read so far, in answer order
    int m_connectTimeout = 3;
    int m_readTimeout = 3;
    size_t m_maxAnswerBytes = 4u << 20;
};
