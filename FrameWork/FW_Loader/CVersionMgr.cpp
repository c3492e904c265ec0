/*
 * Tracks the installed version and works out the next update step from a list of released
 * versions. The local version comes from a file on the storage, or from a native library one patch
 * ahead of it. The list comes from a web request and is stored by section, meaning major and minor
 * number, beside one top version. The local version must be set before the library check and
 * before a list arrives, since both are compared with it.
 */
#include "FrameWork/FW_Loader/CVersionMgr.h"

#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "engine/script/ScriptCall.h"
#include "GameRes/AssetsIndex.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

namespace {

constexpr size_t kLocalVersionChars = 63;
constexpr size_t kApkVersionChars = 15;
constexpr size_t kLibVersionChars = 16;

// Ended only by destroyInstance(): at exit, managers still reach each other while they go.
CVersionMgr* g_versionMgr = nullptr;

// The error code overload reports trouble as false instead of throwing, so a path that cannot be
// examined counts as no file.
bool isFile(const std::string& path)
{
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

// At most maxChars bytes from the start of the file; nothing when it cannot be opened.
std::optional<std::string> readFileStart(const std::string& path, size_t maxChars)
{
    if (!isFile(path))
        return std::nullopt;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string text(maxChars, '\0');
    text.resize(std::fread(text.data(), 1, maxChars, file));
    std::fclose(file);
    return text;
}

// A file below the storage root; empty (never a path of the current folder) before the root is set.
std::string storageFile(const std::string& name)
{
    const std::string root = MyUtils_getSDCardPath();
    return root.empty() ? std::string() : root + name;
}

std::string localVersionPath() { return storageFile("version.txt"); }

// Clamps to the 32-bit range. Callers add in 64 bits first, so 2147483647 + 1 stays 2147483647
// instead of overflowing.
int32_t saturated(int64_t value)
{
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < lowest ? lowest : value > highest ? highest : value);
}

M_Version nextPatch(const M_Version& v) { return M_Version(v.major, v.minor, saturated(int64_t(v.patch) + 1)); }

} // namespace

CVersionMgr* CVersionMgr::getInstance()
{
    if (!g_versionMgr)
        g_versionMgr = new CVersionMgr();
    return g_versionMgr;
}

void CVersionMgr::destroyInstance()
{
    delete g_versionMgr;
    g_versionMgr = nullptr;
}

void CVersionMgr::ReadLocalVersion()
{
    const std::string path = localVersionPath();
    const auto text = readFileStart(path, kLocalVersionChars);
    if (!text)
        return;
    engine::log("ReadLocalVersion %s,%s", path.c_str(), text->c_str());
    SetVersion(*text, false);
}

M_Version CVersionMgr::ReadApkVersion()
{
    std::string text = engine::FileUtils::getInstance().getStringFromFile("assets/version.txt");
    if (text.size() > kApkVersionChars)
        text.resize(kApkVersionChars);
    if (text.empty())
        engine::log("Cannot Read version.txt!");
    engine::log("VersionInAPK : %s", text.c_str());
    m_apkVersion = M_Version(text);
    return m_apkVersion;
}

void CVersionMgr::CheckSoVersion()
{
    const std::string versionPath = storageFile("assets/new_libVer.txt");
    engine::log("libverPath: %s", versionPath.c_str());
    auto text = readFileStart(versionPath, kLibVersionChars);
    if (!text)
        return;
    // Cuts at the first character that is neither digit nor dot, such as a line end; when there is
    // none, min picks the size over npos and the text stays whole.
    text->resize(std::min(text->size(), text->find_first_not_of("0123456789.")));
    engine::log("newLibVersion: %s", text->c_str());
    m_soVersion = M_Version(*text);
    char name[80];
    std::snprintf(name, sizeof name, "lib_%d_%d_%d.so", m_soVersion.major, m_soVersion.minor, m_soVersion.patch);
    const std::string assetsPath = MyUtils_getAssetsPath();
    const std::string libraryPath = assetsPath.empty() ? std::string() : assetsPath + name;
    engine::log("libPath: %s", libraryPath.c_str());
    // The library is taken over only when exactly one patch ahead: with 1.2.4 in the file,
    // lib_1_2_4.so must exist and the local version must be 1.2.3. From 1.2.2 nothing changes.
    const M_Version previous(m_soVersion.major, m_soVersion.minor, m_soVersion.patch - 1);
    if (isFile(libraryPath) && m_soVersion.compareVersion(m_localVersion) > 0 && previous == m_localVersion) {
        engine::log("SetVerison from lib:%s", m_soVersion.text().c_str());
        SetVersion(m_soVersion.text(), true);
    }
}

void CVersionMgr::SetVersion(const std::string& text, bool save)
{
    engine::log("CVersionMgr::SetVersion %s", text.c_str());
    // Set before saving, so the new version holds for this run even if the write below fails.
    m_localVersion = M_Version(text);
    if (!save)
        return;
    const std::string path = localVersionPath();
    const std::string written = m_localVersion.text() + "#";
    if (path.empty() || !engine::FileUtils::getInstance().writeStringToFile(written, path)) {
        engine::log("<CVersionMgr>cannot save the version to %s", path.c_str());
        return;
    }
    engine::log("SetVersion & save  %s,%s", path.c_str(), written.c_str());
}

void CVersionMgr::GetDataPHP(const std::string& url, int callback)
{
    m_luaCallback = callback;
    // Looks the manager up when the answer arrives instead of capturing this, so a request may
    // outlast the instance that started it.
    CHttpGetMgr::getInstance()->RequestPhp(
        url, [](int result, const std::string& text) { getInstance()->OnGetDataComplete(result, text); });
}

void CVersionMgr::GetDataCDN(const std::string&, const std::string&, int callback) { m_luaCallback = callback; }

void CVersionMgr::OnGetDataComplete(int result, const std::string& text)
{
    // A failed request reports -1 and leaves the list of an earlier one in place.
    if (result != HTTP_GET_SUCCESS) {
        engine::callScriptHandler(m_luaCallback, -1);
        return;
    }
    SetVersionList(m_listSource == FromServerAnswer ? CHttpGetMgr::getInstance()->GetVersionList() : text);
    if (!m_versionMap.empty())
        engine::callScriptHandler(m_luaCallback, 0);
}

void CVersionMgr::SetVersionList(const std::string& text)
{
    engine::log("===>read ReadVersionList: %s", text.c_str());
    // A developer's list on the storage stands in for the server's.
    const std::string testListPath = storageFile("testversion.txt");
    const auto testList = isFile(testListPath) ? assets::readWholeFile(testListPath) : std::nullopt;
    parseVersionList(testList ? std::string(testList->begin(), testList->end()) : text);
    countUpdates();
}

// Splits at characters other than digits and dots. The first version is the top one, later ones
// are filed by section, and a repeated section keeps its last entry: "1.3.2,1.2.5,1.3.2;" gives
// top 1.3.2, "1.2" with 1.2.5 and "1.3" with 1.3.2.
void CVersionMgr::parseVersionList(const std::string& text)
{
    m_versionMap.clear();
    std::string token;
    bool first = true;
    auto setTop = [this](const std::string& version) {
        engine::log("===>read TopVersion: %s", version.c_str());
        m_versionMap[kTopVersionKey] = version;
    };
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') {
            token.push_back(c);
            continue;
        }
        if (token.empty())
            continue;
        if (first) {
            setTop(token);
            first = false;
        } else {
            engine::log("===>read Version: %s", token.c_str());
            m_versionMap[sectionKey(token)] = token;
        }
        token.clear();
    }
    // A version that runs to the end of the text becomes the top one too, so a bare "1.3.2" is
    // enough to set it.
    if (!token.empty())
        setTop(token);
}

// "1.2.5" gives "1.2", the form the other overload builds from numbers; the two must agree or
// lookups by the local version miss.
std::string CVersionMgr::sectionKey(const std::string& version)
{
    const size_t lastDot = version.rfind('.');
    return lastDot == std::string::npos ? version : version.substr(0, lastDot);
}

std::string CVersionMgr::sectionKey(const M_Version& version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

M_Version CVersionMgr::listedVersion(const std::string& key) const
{
    const auto found = m_versionMap.find(key);
    return found == m_versionMap.end() ? M_Version() : M_Version(found->second);
}

// The patches left in the local version's section, and one more when a newer section follows.
void CVersionMgr::countUpdates()
{
    const M_Version top = listedVersion(kTopVersionKey);
    const M_Version section = listedVersion(sectionKey(m_localVersion));
    // With local 1.2.3, section entry 1.2.5 and top 1.3.2 this is 2, and the newer section makes
    // it 3.
    int64_t count = int64_t(section.patch) - m_localVersion.patch;
    if (section.compareVersion(top) < 0)
        ++count;
    m_updateNum = saturated(count);
}

int CVersionMgr::GetNextUpdateVersion(int callback)
{
    const M_Version top = listedVersion(kTopVersionKey);
    M_Version next;
    bool sectionChange = false;
    const int order = m_localVersion.compareVersion(top);
    if (order < 0) {
        const auto section = m_versionMap.find(sectionKey(m_localVersion));
        // Patches of the current section come first: from 1.2.3 with 1.2.5 listed the next is
        // 1.2.4, and from 1.2.5 it is 1.3.0 with the section flag set. An unlisted section also
        // steps by patch.
        if (section == m_versionMap.end() || M_Version(section->second).compareVersion(m_localVersion) > 0) {
            next = nextPatch(m_localVersion);
        } else {
            next = M_Version(m_localVersion.major, saturated(int64_t(m_localVersion.minor) + 1), 0);
            sectionChange = true;
        }
    }
    // A callback of -1 asks for the comparison alone: negative means the local version is behind
    // the top one.
    if (callback == -1)
        return order;
    // next keeps its default unless the local version is behind the top one; the script then gets
    // a lone 0.
    if (next.isZero())
        engine::callScriptHandler(callback, 0);
    else
        engine::callScriptHandler(callback, 1, sectionChange ? 1 : 0, next.major, next.minor, next.patch);
    return order;
}
