/*
 * Gives the scripts one entry point for updates, mostly by forwarding to the installer and the
 * pack manager. The archive check does work of its own: it hashes a file in the assets folder and
 * compares the digests. The object owns the delegate through which installation results reach the
 * script, registers it on construction and withdraws it on destruction.
 */
#include "FrameWork/FW_Loader/CUpdateUtil.h"

#include "engine/script/ScriptCall.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsUpdate.h"
#include "engine/base/Log.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <algorithm>

namespace {

// Ended only by destroyInstance(): at exit, managers still reach each other while they go.
CUpdateUtil* g_updateUtil = nullptr;

// A plain name below the assets folder: not absolute and without a parent reference, so a name
// from a download can never point at a file elsewhere.
bool staysInFolder(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // Compares each part between slashes as a whole: "a/../b" is refused at its second part, while
    // "a..b" passes as one ordinary name.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

CUpdateUtil* CUpdateUtil::getInstance()
{
    if (!g_updateUtil)
        g_updateUtil = new CUpdateUtil();
    return g_updateUtil;
}

void CUpdateUtil::destroyInstance()
{
    delete g_updateUtil;
    g_updateUtil = nullptr;
}

CUpdateUtil::CUpdateUtil() : m_delegate(std::make_unique<CUpdateFileDel>())
{
    CAssetsUpdate::instance().setDelegate(m_delegate.get());
}

// The body runs before m_delegate is destroyed, so the installer is told to let go of the raw
// pointer while the delegate still exists.
CUpdateUtil::~CUpdateUtil() { CAssetsUpdate::instance().setDelegate(nullptr); }

void CUpdateUtil::startUpdateFile() { CAssetsUpdate::instance().start(); }

void CUpdateUtil::destroyUpdateFile() { CAssetsUpdate::instance().destroy(); }

bool CUpdateUtil::checkUpdateZipMd5(const std::string& name, const std::string& md5) const
{
    engine::log("COnlineUpdate::checkUpdateZipMd5 -0");
    const std::string path = MyUtils_getAssetsPath() + name;
    const std::string computed = staysInFolder(name) && !MyUtils_getAssetsPath().empty() ? assets::fileMd5(path) : "";
    // An empty digest, as for a refused name or an unset folder, ends here; further down it would
    // equal an empty md5.
    if (computed.empty()) {
        engine::log("COnlineUpdate::checkUpdateZipMd5 -4 %s", path.c_str());
        return false;
    }
    engine::log("COnlineUpdate::checkUpdateZipMd5 -1");
    if (computed != md5) {
        engine::log("COnlineUpdate::checkUpdateZipMd5 -3 %s, %s", md5.c_str(), computed.c_str());
        return false;
    }
    engine::log("COnlineUpdate::checkUpdateZipMd5 -2");
    return true;
}

std::string CUpdateUtil::GetAssetsPackMd5(int tag) const { return CAssetsFileMgr::instance().getAssetsPackMd5(tag); }

int CUpdateUtil::GetNextBGDownloadAssetsTag() const { return CAssetsFileMgr::instance().getNextDownloadAssetsTag(); }

bool CUpdateUtil::AddBGAssetsTag(int tag) { return CAssetsFileMgr::instance().addAssetsFile(tag); }

void CUpdateUtil::GetAllBGDownloadAssetsTag(int callback) const
{
    int count = 0;
    for (int tag : CAssetsFileMgr::instance().getAllDownloadAssetsTag(count))
        engine::callScriptHandler(callback, tag);
    // The closing 0 is sent even when no tag was missing, so the script can tell that the list is
    // over.
    engine::callScriptHandler(callback, 0);
}
