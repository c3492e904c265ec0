/*
 * Connects the engine's file layer to the packs: one hook turns a file name into a pack key, the
 * other turns that key into bytes, and both go through the singleton to CAssetsFileMgr. The hooks
 * are set before the packs are opened and taken out before the managers are destroyed.
 */
#include "GameRes/AssetsUtils.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsTagMgr.h"

#include "engine/resources/FileUtils.h"

#include <mutex>

namespace {

std::unique_ptr<CAssetsUtils> g_utils;
std::mutex g_utilsMutex;

engine::PackHooks packHooks()
{
    engine::PackHooks hooks;
    // The hooks fetch the instance at each call, so they hold no pointer that destroyInstance()
    // could leave dangling.
    hooks.fullPath = [](const std::string& name) { return CAssetsUtils::instance().fullPathForFilename(name); };
    // The file layer keeps its own length, so a text read needs no terminator in the bytes.
    hooks.data = [](const std::string& fullPath, bool) -> std::optional<engine::Data> {
        std::optional<engine::Data> data(std::in_place);
        if (!CAssetsUtils::instance().getFileData(fullPath, *data))
            data.reset();
        return data;
    };
    return hooks;
}

} // namespace

CAssetsUtils& CAssetsUtils::instance()
{
    std::lock_guard lock(g_utilsMutex);
    if (!g_utils)
        g_utils.reset(new CAssetsUtils());
    return *g_utils;
}

void CAssetsUtils::destroyInstance()
{
    // The hooks go first: a file lookup during the teardown would otherwise call instance() and
    // create this object again.
    engine::FileUtils::getInstance().setPackHooks({});
    CAssetsFileMgr::destroyInstance();
    CAssetsTagMgr::destroyInstance();
    std::lock_guard lock(g_utilsMutex);
    g_utils.reset();
}

bool CAssetsUtils::installFileHooks()
{
    // The hooks stay set when init() fails, so a later init() need not install them again.
    engine::FileUtils::getInstance().setPackHooks(packHooks());
    return instance().init();
}

bool CAssetsUtils::init() { return CAssetsFileMgr::instance().init(); }

std::string CAssetsUtils::fullPathForFilename(const std::string& name) const
{
    std::string key = CAssetsFileMgr::instance().getAssetsKey(name);
    return key.empty() ? name : key;
}

std::unique_ptr<unsigned char[]> CAssetsUtils::getFileData(const std::string& name, unsigned& size, bool text) const
{
    return CAssetsFileMgr::instance().readFileData(name, size, text);
}

bool CAssetsUtils::getFileData(const std::string& name, std::vector<unsigned char>& data) const
{
    return CAssetsFileMgr::instance().readFileInto(name, data);
}
