#pragma once
// The open packs and their index: which files are packed and under which key, reading them out,
// and storing new or changed files during an update.

#include "GameRes/AssetsFile.h"
#include "GameRes/AssetsIndex.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class CAssetsFileMgr {
public:
    static CAssetsFileMgr& instance();
    // Closes every pack (at exit, and between tests).
    static void destroyInstance();
    // The storage root followed by "assets/": where packs and index files live.
    static std::string storageAssetsFolder();

    // Opens the index and the packs present in the storage's asset folder (or the given one).
    bool init();
    bool init(const std::string& assetsFolder);
    bool getInitState() const;
    const std::string& getAssetsFolder() const { return m_assetsPath; }

    std::string getAssetsKey(const std::string& path) const;
    std::string getAssetsSecondKey(const std::string& path) const;
    int getAssetsTag(const std::string& path) const;
    bool isFileInfoExist(const std::string& key) const;
    void getFileInfo(uint32_t hashCode, FILE_INFO& info) const;
    void getFileInfo(const std::string& key, FILE_INFO& info) const;

    // The stored bytes (and a zero byte after them when text is asked for), or null.
    std::unique_ptr<unsigned char[]> readFileData(const std::string& key, unsigned& size, bool text) const;
    std::unique_ptr<unsigned char[]> readFileData(uint32_t hashCode, unsigned& size, bool text) const;
    std::unique_ptr<unsigned char[]> readFileData(const FILE_INFO& info, unsigned& size, bool text) const;
    // The stored bytes of the key's file straight into data (resized to them); false, data then
    // undefined, when the file is not packed or cannot be read.
    bool readFileInto(const std::string& key, std::vector<unsigned char>& data) const;

    // Appends a file to pack 1 and indexes it; header.pos is set to where it went.
    bool addFileData(FILE_HEADER& header, const unsigned char* data, const std::string& key);
    // Rewrites a stored file in place when its size agrees with the size list; adds unknown ones.
    bool updateFileData(FILE_HEADER& header, const unsigned char* data, const std::string& key);

    bool loadSizeListData();
    bool closeSizeListData();
    void setFileSize(uint32_t hashCode, uint32_t size);

    bool addAssetsFile(int tag);
    int getNextDownloadAssetsTag() const;
    // The tags from 1 to the maximum tag whose pack is not open; count is their number (0 or less
    // when every pack is open).
    std::vector<int> getAllDownloadAssetsTag(int& count) const;
    std::string getAssetsPackMd5(int tag);
    std::shared_ptr<CAssetsFile> getAssetsFile(int tag) const;
    // A copy of the file table (tools that list or check every stored file).
    std::vector<FILE_INFO> getAllFileInfo() const;
    int getMaxTag() const;

private:
    CAssetsFileMgr() = default;

    bool loadRecordData();
    bool loadTagData();
    void closeAll();
    std::shared_ptr<CAssetsFile> openPack(int tag) const;
    std::string keyOf(const std::string& path) const;
    const FILE_INFO* findInfo(uint32_t hashCode) const;
    std::shared_ptr<CAssetsFile> packOf(int tag) const;
    bool fileExists(uint32_t hashCode) const;
    // The open pack that holds the file, or null (with the reason logged).
    std::shared_ptr<CAssetsFile> packHolding(const FILE_INFO& info) const;
    bool addFileUnlocked(FILE_HEADER& header, const unsigned char* data, const std::string& key);
    bool loadSizeListUnlocked();
    void setFileSizeUnlocked(uint32_t hashCode, uint32_t size);
    std::string pathOf(const char* fileName) const { return m_assetsPath + fileName; }

    bool m_init = false;
    std::string m_assetsPath;
    std::map<int, std::shared_ptr<CAssetsFile>> m_assetsFiles;
    assets::FileTable m_fileInfos;
    // Where the whole records of the record file end.
    uint64_t m_recordEnd = 0;
    assets::SizeList m_sizeList;
    int m_maxTag = 0;
    std::map<int, std::string> m_packMd5;
    bool m_packMd5Loaded = false;
    // Readers (any thread) share it; init, additions and rewrites (main thread) hold it alone, so
    // a pack opened or replaced while a loader thread reads never pulls the table from under it.
    mutable std::shared_mutex m_tableMutex;
};
