/*
 * Checks at launch whether the storage has what the application package ships, starts an
 * extraction when it does not, and reports the outcome to a script. Control runs from checkAssets
 * either into install(), whose end comes back as a platform event to unzipFileEnd, or straight to
 * unzipFileEnd when nothing is missing. Results and the exit are not delivered on the spot: they
 * set a start time, and update() acts once the delay has passed, so it must run each frame.
 * m_state and m_versionToRecord carry the decision between these steps.
 */
#include "FrameWork/FW_Loader/CLaunchMgr.h"

#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "engine/script/ScriptCall.h"
#include "GameRes/AssetsIndex.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PackageArchive.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"
#include "platform/android/RVNativeJava.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int64_t kResultDelayMs = 50;
constexpr int64_t kExitDelayMs = 500;
constexpr const char* kDashes = "----------------------------------------";

// Ended only by destroyInstance(): at exit, managers still reach each other while they go.
CLaunchMgr* g_launchMgr = nullptr;

bool contains(const std::string& text, const char* fragment) { return text.find(fragment) != std::string::npos; }

// The application package alone (a folder or a zip archive), without the storage folders that the
// file lookups search before it: what the package itself can install.
class PackageFiles {
public:
    explicit PackageFiles(const std::string& packagePath)
    {
        // The error_code overloads report failure as false instead of throwing, so an unreadable
        // path simply counts as not being a folder.
        std::error_code ignored;
        if (std::filesystem::is_directory(packagePath, ignored))
            _folder = packagePath.back() == '/' ? packagePath : packagePath + "/";
        else if (!packagePath.empty())
            _archive = engine::PackageArchive::open(packagePath);
    }

    bool has(const std::string& name) const
    {
        std::error_code ignored;
        if (!_folder.empty())
            return std::filesystem::is_regular_file(_folder + name, ignored);
        return _archive && _archive->hasFile(name);
    }

private:
    // At most one of these two is set; with an empty package path neither is, and has() answers
    // false for every name.
    std::string _folder;
    std::shared_ptr<engine::PackageArchive> _archive;
};

// Size of a regular file, nothing when there is none.
std::optional<uint64_t> localFileSize(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    // The size can still fail after the check above, for instance when the file disappears in
    // between; that counts as no file.
    return error ? std::nullopt : std::optional<uint64_t>(size);
}

} // namespace

CLaunchMgr* CLaunchMgr::getInstance()
{
    if (!g_launchMgr)
        g_launchMgr = new CLaunchMgr();
    return g_launchMgr;
}

void CLaunchMgr::destroyInstance()
{
    delete g_launchMgr;
    g_launchMgr = nullptr;
}

// The platform reports the end of extraction from its own thread; the report reaches this
// manager on the main thread, so the installation's last steps never race the frame.
CLaunchMgr::CLaunchMgr()
{
    setNativeEventHandler(NativeEvent::UnzipEnd, [](int) { getInstance()->unzipFileEnd(); });
}

// Without this, an extraction ending after destruction would make getInstance() create a fresh
// manager just to receive the report.
CLaunchMgr::~CLaunchMgr() { setNativeEventHandler(NativeEvent::UnzipEnd, {}); }

bool CLaunchMgr::init() { return CAssetsUtils::instance().init(); }

void CLaunchMgr::checkAssets(int callback, bool force)
{
    m_apkPath = engine::FileUtils::getInstance().getPackagePath();
    const std::string root = MyUtils_getSDCardPath();
    engine::log("%s", kDashes);
    engine::log("<checkAssets> Apk Path: %s", m_apkPath.c_str());
    engine::log("<checkAssets> AssetsDirPath: %s", root.c_str());
    // A negative size would turn into a huge number in the unsigned cast, hence the floor of 0.
    engine::log("<checkAssets> FreeSize: %lu", static_cast<unsigned long>(std::max(0, MyUtils_getSDCardFreeSize())));
    engine::log("%s", kDashes);
    m_luaLaunch = callback;
    m_state = LAUNCH_SUCCESS;
    m_resultTimer = 0;
    // Empty means that no installation is pending; unzipFileEnd() relies on this to tell its two
    // callers apart.
    m_versionToRecord.clear();
    if (root.empty()) {
        // Extracting without a storage folder would write into the current one.
        engine::log("<checkAssets> no storage folder: nothing can be installed");
        m_state = LAUNCH_CANNOT_INSTALL;
        startResultTimer();
        return;
    }

    CVersionMgr* versions = CVersionMgr::getInstance();
    const M_Version apk = versions->ReadApkVersion();
    versions->ReadLocalVersion();
    if (force) {
        engine::log("force unzip");
        install();
        return;
    }
    // Only a newer package triggers this; an equal or older one goes on to the file comparison.
    if (apk.compareVersion(versions->GetVersion()) > 0) {
        engine::log("version:%s need unzip", apk.text().c_str());
        install();
        return;
    }
    if (checkFileList()) {
        engine::log("FileList unzip");
        install();
        return;
    }
    // checkFileList() returns false both when nothing is needed and when a pack cannot be found
    // anywhere; the state tells the two apart. unzipFileEnd() would set it back to success, so the
    // failure must go round it.
    if (m_state == LAUNCH_CANNOT_INSTALL)
        startResultTimer();
    else
        unzipFileEnd();
}

// Compares the records whose names contain ".bin" with the storage and returns whether an
// extraction is needed. A needed pack that the package lacks ends the check with
// LAUNCH_CANNOT_INSTALL.
bool CLaunchMgr::checkFileList()
{
    engine::log("read FileList.txt");
    const std::string list = engine::FileUtils::getInstance().getStringFromFile("assets/FileList.txt");
    engine::log("read FileList.txt : start");
    const PackageFiles package(m_apkPath);
    const std::string assetsPath = MyUtils_getAssetsPath();
    bool needed = false;
    for (const assets::FileListRecord& record : assets::parseFileList(list)) {
        if (!contains(record.name, ".bin"))
            continue;
        const bool inPackage = package.has("assets/" + record.name);
        engine::log("checkFileList %s : %lu", record.name.c_str(), static_cast<unsigned long>(record.size));
        // Without an assets path every file counts as missing.
        const auto localSize = localFileSize(assetsPath.empty() ? std::string() : assetsPath + record.name);
        // Packs are also compared by size: with 1000 bytes listed, a local 900 calls for
        // extraction while 1200 is accepted. Other files only have to exist, and one missing from
        // both places is tolerated.
        const bool isPack = contains(record.name, "pack_assets");
        if (!localSize) {
            engine::log("%s need unzip(is NULL)", record.name.c_str());
            if (inPackage) {
                // The loop goes on, because a later pack may still turn out to be impossible to
                // install, and that outweighs this result.
                needed = true;
            } else if (isPack) {
                engine::logError("Check Assets Error:cannot find %s in apk(1)", record.name.c_str());
                m_state = LAUNCH_CANNOT_INSTALL;
                return false;
            }
        } else if (isPack && *localSize < record.size) {
            // Packs only grow (updates append to them): one smaller than the package's is damaged
            // or cut short, whatever the difference.
            if (!inPackage) {
                engine::logError("Check Assets Error: cannot find %s in apk(2)", record.name.c_str());
                m_state = LAUNCH_CANNOT_INSTALL;
                return false;
            }
            engine::log("%s need unzip(apk package bigger)", record.name.c_str());
            needed = true;
        }
    }
    return needed;
}

void CLaunchMgr::install()
{
    // Only remembered here and recorded once the extraction has ended, so one that is cut short
    // does not leave the storage marked as up to date.
    m_versionToRecord = CVersionMgr::getInstance()->GetApkVersion().text();
    UnzipSelectedFileJni(m_apkPath, MyUtils_getSDCardPath(), "pack_");
}

void CLaunchMgr::unzipFileEnd()
{
    engine::log("unzipFileEnd - 0");
    // Reopens the packs before the script hears of success, since the extraction may have replaced
    // them.
    CAssetsUtils::instance().init();
    if (!m_versionToRecord.empty()) {
        CVersionMgr::getInstance()->SetVersion(m_versionToRecord, true);
        m_versionToRecord.clear();
    } else {
        CVersionMgr::getInstance()->CheckSoVersion();
    }
    m_state = LAUNCH_SUCCESS;
    startResultTimer();
    engine::log("unzipFileEnd - end");
}

void CLaunchMgr::startResultTimer() { m_resultTimer = engine::Clock::nowMs(); }

void CLaunchMgr::update()
{
    const int64_t now = engine::Clock::nowMs();
    // A start time of 0 means off. Started at 1000 ms, the result goes out in the first frame at
    // 1051 ms or later. The timer is cleared before the call so that a script starting a new check
    // from its callback does not lose the new timer.
    if (m_resultTimer != 0 && now - m_resultTimer > kResultDelayMs) {
        m_resultTimer = 0;
        engine::callScriptHandler(m_luaLaunch, m_state);
    }
    if (m_exitTimer != 0 && now - m_exitTimer > kExitDelayMs) {
        m_exitTimer = 0;
        CAssetsUtils::destroyInstance();
        engine::Director::getInstance()->end();
    }
}

void CLaunchMgr::pauseGame() { engine::callScriptHandler(m_luaBackground, 1); }

void CLaunchMgr::resumeGame() { engine::callScriptHandler(m_luaBackground, 2); }

void CLaunchMgr::endGame()
{
    engine::log("CLaunchMgr::endGame");
    if (engine::isScriptHandler(m_luaGameEnd)) {
        engine::log("m_luaGameEnd push 0");
        engine::callScriptHandler(m_luaGameEnd, 0);
    }
    // Calling this again before the exit restarts the 500 ms wait.
    m_exitTimer = engine::Clock::nowMs();
}

void CLaunchMgr::WindowCloseFunc() { engine::callScriptHandler(m_luaGameEnd, 0); }
