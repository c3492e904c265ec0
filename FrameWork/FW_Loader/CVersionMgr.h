#pragma once
// The versions the launch flow weighs: the local one on the storage, the package's, the native
// library's, and the version list of the version server with the choice of the next update.

#include "FrameWork/FW_Loader/M_Version.h"

#include <map>
#include <string>

class CVersionMgr {
public:
    static constexpr const char* kTopVersionKey = "top_version";

    static CVersionMgr* getInstance();
    static void destroyInstance();

    // Storage root + "version.txt", when present.
    void ReadLocalVersion();
    // "assets/version.txt" of the package (0.0.0 when it cannot be read).
    M_Version ReadApkVersion();
    // Counts a delivered native library as the applied update it came with.
    void CheckSoVersion();

    // Parses the text into the local version; with save, writes it as "%s#" to the local file.
    void SetVersion(const std::string& text, bool save = false);
    const M_Version& GetVersion() const { return m_localVersion; }
    std::string GetVersionStr() const { return m_localVersion.text(); }
    const M_Version& GetApkVersion() const { return m_apkVersion; }
    const M_Version& GetSoVersion() const { return m_soVersion; }
    void SetApkVerion(const M_Version& version) { m_apkVersion = version; }
    void SetSoVersion(const M_Version& version) { m_soVersion = version; }

    // Asks the version server; the callback gets 0 for a version list, -1 for a failed request.
    void GetDataPHP(const std::string& url, int callback = -1);
    // Only stores the callback.
    void GetDataCDN(const std::string& first, const std::string& second, int callback = -1);
    void OnGetDataComplete(int result, const std::string& text);

    // Replaces the version map (by the test list "testversion.txt" when the storage holds one).
    void SetVersionList(const std::string& text);
    int GetCurrentUpdateNum() const { return m_updateNum; }
    // Local against top version (-1: an update is due). The callback, unless -1, gets (0) when
    // none is due, else (1, section change 0 or 1, major, minor, patch) of the next one.
    int GetNextUpdateVersion(int callback);

    const std::map<std::string, std::string>& getVersionMap() const { return m_versionMap; }

private:
    // Where the version list comes from.
    enum ListSource { FromServerAnswer = 1 };

    CVersionMgr() = default;

    M_Version listedVersion(const std::string& key) const;
    static std::string sectionKey(const std::string& version);
    static std::string sectionKey(const M_Version& version);
    void parseVersionList(const std::string& text);
    void countUpdates();

    std::map<std::string, std::string> m_versionMap;
    M_Version m_localVersion;
    M_Version m_apkVersion;
    M_Version m_soVersion;
    int m_updateNum = 0;
    int m_luaCallback = -1;
    int m_listSource = FromServerAnswer;
};
