#pragma once
// Installs a downloaded update into the asset packs: each file of the update pack by its record,
// an MD5 check of every installed file, and one repair pass that appends fresh copies of the files
// that fail it. The delegate hears how it ended.

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CAssetsUpdateDelegate;

// Where one file of the update lies: its header's offset in the update pack.
struct UPDATE_RECORD {
    uint32_t hashCode = 0;
    uint32_t offset = 0;
    uint32_t tag = 0;
    std::string key;
};

class CAssetsUpdate {
public:
    static constexpr uint32_t kMaxKeyLength = 511;

    static CAssetsUpdate& instance();
    static void destroyInstance();

    // Not owned; null removes it.
    void setDelegate(CAssetsUpdateDelegate* delegate) { m_delegate = delegate; }
    void init() {}
    // Installs the update files that lie beside the open packs; main thread.
    void start();
    void checkMd5();
    void redoFailedFile();
    void addFailedFile(uint32_t hashCode) { m_failedFiles.insert(hashCode); }
    bool loadRecordData();
    // Both write the changed size-list entries back, then tell the delegate.
    void onSuccess();
    void onError();
    // Forgets the records and the failed files; the update files stay where they are.
    void destroy();

    const std::map<uint32_t, UPDATE_RECORD>& getRecords() const { return m_records; }
    const std::set<uint32_t>& getFailedFiles() const { return m_failedFiles; }

private:
    CAssetsUpdate() = default;

    std::string updateFilePath(const char* name) const;
    bool installRecords();
    bool appendFailedFiles();
    std::string keyOf(uint32_t hashCode) const;

    std::map<uint32_t, UPDATE_RECORD> m_records;
    std::set<uint32_t> m_failedFiles;
    int m_redoCount = 0;
    CAssetsUpdateDelegate* m_delegate = nullptr;
};
