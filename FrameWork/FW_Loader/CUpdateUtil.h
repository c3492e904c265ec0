#pragma once
// The scripts' side of updates: checks a downloaded archive, installs the unpacked update into
// the packs, and keeps the books of the optional sub-packs downloaded in the background.

#include "FrameWork/FW_Loader/CUpdateFileDel.h"

#include <memory>
#include <string>

class CUpdateUtil {
public:
    static CUpdateUtil* getInstance();
    // Unregisters the delegate from the installer and forgets the instance.
    static void destroyInstance();
    ~CUpdateUtil();

    // Gets 1 when an installation succeeded, 9 when it failed.
    void SetUpdateFileLuaCallback(int callback) { m_delegate->setLuaCallback(callback); }
    void startUpdateFile();
    void destroyUpdateFile();
    // The MD5 of the file name in the assets folder equals md5 exactly (lowercase hexadecimal).
    bool checkUpdateZipMd5(const std::string& name, const std::string& md5) const;

    std::string GetAssetsPackMd5(int tag) const;
    // Some pack from 1 to the maximum tag is not on the storage yet.
    bool HasNextBGDownload() const { return GetNextBGDownloadAssetsTag() != 0; }
    int GetNextBGDownloadAssetsTag() const;
    // Opens a downloaded sub-pack and records it as present.
    bool AddBGAssetsTag(int tag);
    // The callback gets each missing tag in ascending order, then 0.
    void GetAllBGDownloadAssetsTag(int callback) const;

    void StartUpdate(const std::string&, const std::string&) {}
    void getUpdateZipMd5() {}
    bool Test() const { return true; }

private:
    CUpdateUtil();

    std::unique_ptr<CUpdateFileDel> m_delegate;
};
