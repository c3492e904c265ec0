// Version texts (the local version file, the package's, the version list's entries) and the
// version list itself: any text parses to a version and compares without fault.

#include "../support/FuzzScratch.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "FrameWork/FW_Loader/M_Version.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const M_Version version(text);
    // Comparison is a total order: a version equals itself, and its text reads back to it.
    if (version.compareVersion(version) != 0 || M_Version(version.text()) != version)
        std::abort();
    CVersionMgr* versions = CVersionMgr::getInstance();
    versions->SetVersion(text);
    versions->SetVersionList(text);
    (void)versions->GetNextUpdateVersion(-1);
    CVersionMgr::destroyInstance();
    return 0;
}
