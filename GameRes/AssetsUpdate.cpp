#include "GameRes/AssetsUpdate.h"

#include "GameRes/AssetsUpdateDelegate.h"
#include "FrameWork/FW_Util/DataReadBuff.h"
#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"

#include "engine/base/Log.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace {

// Ended only by destroyInstance(): at exit, managers still reach each other while they go.
CAssetsUpdate* g_update = nullptr;


// The update pack, read-only; no read runs past its end, so a cut-short pack is a short read and
// a damaged size never makes a huge allocation.
class UpdatePack {
public:
    UpdatePack() = default;
    ~UpdatePack()
    {
        if (_file)
            std::fclose(_file);
    }
    UpdatePack(const UpdatePack&) = delete;
    UpdatePack& operator=(const UpdatePack&) = delete;

    bool open(const std::string& path)
    {
        _file = std::fopen(path.c_str(), "rb");
        struct stat status {};
        if (!_file || fstat(fileno(_file), &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        _length = static_cast<uint64_t>(status.st_size);
        return true;
    }

    bool read(uint64_t offset, void* dst, uint64_t size)
    {
        if (offset > _length || size > _length - offset || fseeko(_file, off_t(offset), SEEK_SET) != 0)
            return false;
        return size == 0 || std::fread(dst, 1, size, _file) == size;
    }

    bool readData(uint64_t offset, uint32_t size, std::vector<unsigned char>& data)
    {
        if (offset > _length || size > _length - offset)
            return false;
        data.resize(size);
        return read(offset, data.data(), size);
    }

private:
    std::FILE* _file = nullptr;
    uint64_t _length = 0;
};

// The pack manager stores the header as it is: it must be the first and only section of a
// non-empty file, named by the record's hash code, or the rewritten chain would be corrupt.
bool isSingleSectionOf(const FILE_HEADER& header, uint32_t hashCode)
{
    return header.hashCode == hashCode && header.sectionKind == 0 && header.sectionCount == 0 &&
           header.nextpos == 0 && header.totalSize > 0 && header.length == header.totalSize;
}

// The header at offset and its data from dataOffset; false (logged) when either is not there.
bool readUpdateFile(UpdatePack& pack, const UPDATE_RECORD& record, bool dataAfterOwnPos, FILE_HEADER& header,
                    std::vector<unsigned char>& data)
{
    if (!pack.read(record.offset, &header, sizeof header)) {
        engine::logError("<CAssetsUpdate ERROR>read header failed:%s", record.key.c_str());
        return false;
    }
    if (!isSingleSectionOf(header, record.hashCode)) {
        engine::logError("<CAssetsUpdate ERROR>bad header:%s", record.key.c_str());
        return false;
    }
    const uint64_t dataOffset = uint64_t(dataAfterOwnPos ? header.pos : record.offset) + sizeof header;
    if (!pack.readData(dataOffset, header.totalSize, data)) {
        engine::logError("<CAssetsUpdate ERROR>read data failed:%s", record.key.c_str());
        return false;
    }
    return true;
}

} // namespace

CAssetsUpdate& CAssetsUpdate::instance()
{
    if (!g_update)
        g_update = new CAssetsUpdate();
    return *g_update;
}

void CAssetsUpdate::destroyInstance()
{
    delete g_update;
    g_update = nullptr;
}

std::string CAssetsUpdate::updateFilePath(const char* name) const
{
    return CAssetsFileMgr::instance().getAssetsFolder() + name;
}

void CAssetsUpdate::destroy()
{
    m_records.clear();
    m_failedFiles.clear();
}

void CAssetsUpdate::start()
{
    destroy();
    m_redoCount = 0;
    CAssetsFileMgr& packs = CAssetsFileMgr::instance();
    // Nothing could be installed, and the checksum step would find nothing to check.
    if (!packs.getInitState()) {
        engine::logError("<CAssetsUpdate ERROR>the packs are not open");
        onError();
        return;
    }
    if (!loadRecordData()) {
        onError();
        return;
    }
    packs.loadSizeListData();
    if (!installRecords()) {
        onError();
        return;
    }
    checkMd5();
}

bool CAssetsUpdate::loadRecordData()
{
    const std::string path = updateFilePath(assets::kUpdateRecordFile);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        engine::logError("<CAssetsUpdate ERROR>cannot open %s", path.c_str());
        return false;
    }
    const auto bytes = assets::readWholeFile(path);
    if (!bytes || bytes->size() > UINT32_MAX) {
        engine::logError(" CAssetsUpdate  loadRecordData error: recordBuff m_fread error");
        return false;
    }
    CDataReadBuff buff(bytes->data(), static_cast<unsigned>(bytes->size()));
    while (buff.GetRemainSize() > sizeof(SIMPLE_HEADER)) {
        SIMPLE_HEADER header;
        buff.PopValue(header);
        if (header.nameLength > kMaxKeyLength) {
            engine::logError("CAssetsUpdate  loadRecordData error : name_size too big");
            return false;
        }
        if (buff.GetRemainSize() < header.nameLength) {
            engine::logError("CAssetsUpdate  loadRecordData error : GetRemainSize < name_size");
            return false;
        }
        std::string key(reinterpret_cast<const char*>(buff.GetRemainPtr()), header.nameLength);
        buff.Seek(header.nameLength, 1);
        if (assets::hashCode(key) != header.hashCode) {
            engine::logError("CAssetsUpdate  loadRecordData error :hash_code");
            return false;
        }
        engine::log("CAssetsUpdate::loadData -%s", key.c_str());
        // Of several records of one file the first counts.
        m_records.emplace(header.hashCode, UPDATE_RECORD{header.hashCode, header.pos, header.tag, std::move(key)});
    }
    return true;
}

bool CAssetsUpdate::installRecords()
{
    UpdatePack pack;
    if (!pack.open(updateFilePath(assets::kUpdatePackFile))) {
        engine::logError("<CAssetsUpdate ERROR>open update file failed");
        return false;
    }
    for (const auto& [hash, record] : m_records) {
        FILE_HEADER header;
        std::vector<unsigned char> data;
        if (!readUpdateFile(pack, record, false, header, data))
            return false;
        // A refused rewrite keeps the old bytes, which the checksum step then finds.
        CAssetsFileMgr::instance().updateFileData(header, data.data(), record.key);
    }
    return true;
}

void CAssetsUpdate::checkMd5()
{
    const auto bytes = assets::readWholeFile(updateFilePath(assets::kUpdateMd5File));
    if (!bytes || bytes->size() > UINT32_MAX) {
        engine::logError("<CAssetsUpdate>cannot open md5 file");
        onError();
        return;
    }
    const auto records = assets::parseUpdateMd5(bytes->data(), bytes->size());
    if (!records) {
        engine::logError("<CAssetsUpdate>md5 file damaged");
        onError();
        return;
    }
    for (const assets::UpdateMd5& record : *records) {
        unsigned size = 0;
        const auto stored = CAssetsFileMgr::instance().readFileData(record.hashCode, size, false);
        if (!stored || size == 0) {
            // A file this update brings was to be stored: that it is not there is a failed
            // installation (a write that failed), which the repair pass appends afresh.
            if (m_records.count(record.hashCode) != 0) {
                engine::logWarning("<CAssetsUpdate>not installed: %u,%s", record.hashCode,
                                   keyOf(record.hashCode).c_str());
                addFailedFile(record.hashCode);
            }
            continue;
        }
        if (CMd5Util::GetMd5CodeByDataBuff(stored.get(), size) != record.md5) {
            engine::logWarning("<CAssetsUpdate>MD5 check error: %u,%s", record.hashCode, keyOf(record.hashCode).c_str());
            addFailedFile(record.hashCode);
        }
    }
    if (m_failedFiles.empty()) {
        onSuccess();
        return;
    }
    if (m_redoCount > 0) {
        m_redoCount = 0;
        onError();
        return;
    }
    ++m_redoCount;
    redoFailedFile();
}

std::string CAssetsUpdate::keyOf(uint32_t hashCode) const
{
    const auto record = m_records.find(hashCode);
    if (record != m_records.end())
        return record->second.key;
    FILE_INFO info;
    CAssetsFileMgr::instance().getFileInfo(hashCode, info);
    return info.key;
}

void CAssetsUpdate::redoFailedFile()
{
    if (!appendFailedFiles()) {
        onError();
        return;
    }
    m_failedFiles.clear();
    checkMd5();
}

// A fresh copy of every failed file the update holds, appended to pack 1.
bool CAssetsUpdate::appendFailedFiles()
{
    UpdatePack pack;
    if (!pack.open(updateFilePath(assets::kUpdatePackFile))) {
        engine::logError("<CAssetsUpdate ERROR>open update file failed");
        return false;
    }
    for (uint32_t hash : m_failedFiles) {
        const auto record = m_records.find(hash);
        if (record == m_records.end())
            continue;
        FILE_HEADER header;
        std::vector<unsigned char> data;
        if (!readUpdateFile(pack, record->second, true, header, data) ||
            !CAssetsFileMgr::instance().addFileData(header, data.data(), record->second.key))
            return false;
    }
    return true;
}

void CAssetsUpdate::onSuccess()
{
    CAssetsFileMgr::instance().closeSizeListData();
    if (m_delegate)
        m_delegate->onSuccess();
}

void CAssetsUpdate::onError()
{
    CAssetsFileMgr::instance().closeSizeListData();
    if (m_delegate)
        m_delegate->onError();
}
