// The version server's answer, any body the HTTP client hands over: the server list and the
// version list read from it, and the version list handed on to the update choice.

#include "../support/FuzzScratch.h"
#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "engine/network/HttpResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    engine::HttpResponse response{engine::HttpRequest()};
    response.setSucceed(true);
    response.setResponseCode(200);
    response.setResponseData(std::string(reinterpret_cast<const char*>(data), size));
    CHttpGetMgr* http = CHttpGetMgr::getInstance();
    http->OnCompleted(response);
    CVersionMgr* versions = CVersionMgr::getInstance();
    versions->SetVersionList(http->GetVersionList());
    (void)versions->GetNextUpdateVersion(-1);
    CHttpGetMgr::destroyInstance();
    CVersionMgr::destroyInstance();
    return 0;
}
