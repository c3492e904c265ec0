/*
 * Loads the sub-pack table from a folder and answers path questions by searching the path for each
 * entry's fragment: which pack holds the file, and what replaces it. The member lookups hand the
 * manager's own table to static functions that work on any table. Edits change the table in memory
 * until it is saved. The mutex guards creating and dropping the instance, not the table.
 */
#include "GameRes/AssetsTagMgr.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsKey.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace {

std::unique_ptr<CAssetsTagMgr> g_tagMgr;
std::mutex g_tagMgrMutex;

} // namespace

CAssetsTagMgr& CAssetsTagMgr::instance()
{
    std::lock_guard lock(g_tagMgrMutex);
    if (!g_tagMgr)
        g_tagMgr.reset(new CAssetsTagMgr());
    return *g_tagMgr;
}

void CAssetsTagMgr::destroyInstance()
{
    std::lock_guard lock(g_tagMgrMutex);
    // References handed out by instance() dangle after this; the next instance() call builds a new
    // manager, which reads the table again.
    g_tagMgr.reset();
}

CAssetsTagMgr::CAssetsTagMgr() { init(CAssetsFileMgr::storageAssetsFolder()); }

bool CAssetsTagMgr::init() { return init(CAssetsFileMgr::storageAssetsFolder()); }

bool CAssetsTagMgr::init(const std::string& assetsFolder)
{
    // Cleared first, so after a failed reload lookups answer tag 1 or an empty info instead of
    // using old entries.
    m_table.clear();
    if (assetsFolder.empty())
        return false;
    const auto bytes = assets::readWholeFile(assetsFolder + assets::kSubPackFile);
    if (!bytes)
        return false;
    if (!assets::parseSubPackTable(bytes->data(), bytes->size(), m_table)) {
        m_table.clear();
        return false;
    }
    return true;
}

int CAssetsTagMgr::tagInTable(const assets::SubPackTable& table, const std::string& path)
{
    const std::string normalised = assets::withForwardSlashes(path);
    for (const auto& [fragment, info] : table) {
        // Entries with tag 1 or lower are passed over without ending the search. With "ui/" at tag
        // 1 and "ui/map" at tag 3, "ui/map/a.png" gives 3.
        if (info.tag > 1 && normalised.find(fragment) != std::string::npos)
            return info.tag;
    }
    return 1;
}

ASSETS_TAG_INFO CAssetsTagMgr::resInfoInTable(const assets::SubPackTable& table, const std::string& path)
{
    const std::string normalised = assets::withForwardSlashes(path);
    for (const auto& [fragment, info] : table) {
        // The tag plays no part here: an entry with tag 1 is returned too, if it has a substitute.
        if (!info.substitute.empty() && normalised.find(fragment) != std::string::npos)
            return info;
    }
    return {};
}

int CAssetsTagMgr::getTagByFileName(const std::string& path) const { return tagInTable(m_table, path); }

ASSETS_TAG_INFO CAssetsTagMgr::getResInfoByFileName(const std::string& path) const
{
    return resInfoInTable(m_table, path);
}

void CAssetsTagMgr::setAssetsTagValue(const std::string& fragment, int tag, const std::string& substitute)
{
    m_table.insert_or_assign(fragment, ASSETS_TAG_INFO{tag, fragment, substitute});
}

bool CAssetsTagMgr::saveAssetsTagData()
{
    auto& files = engine::FileUtils::getInstance();
    const std::string resourceFolder = files.isPackageArchive() ? std::string() : files.getPackagePath();
    if (resourceFolder.empty()) {
        engine::logError("<CAssetsTagMgr> save failed: no resource folder");
        return false;
    }
    m_basePath = (std::filesystem::path(resourceFolder) / "QELTTest/assets/").string();
    std::error_code ignored;
    // The error can be ignored because a folder that could not be made shows up as a failed write
    // below.
    std::filesystem::create_directories(m_basePath, ignored);
    const assets::Bytes bytes = assets::encodeSubPackTable(m_table);
    if (!files.writeDataToFile(bytes, m_basePath + assets::kSubPackFile)) {
        engine::logError("<CAssetsTagMgr> save failed:%s", m_basePath.c_str());
        return false;
    }
    engine::log("save ok");
    return true;
}
