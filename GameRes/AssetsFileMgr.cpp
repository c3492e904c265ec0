/*
 * Maps hashed file keys to places inside numbered packs and answers lookups, reads, additions and
 * rewrites through one shared manager. Start-up undoes an unfinished change, then loads the
 * records, the tag list with its packs, and the tag manager, in that order. A lookup turns a path
 * into a key, the key into a hash, the hash into a record, and the record's tag into an open pack
 * that does the reading. One table lock covers these maps: lookups and reads share it, changes
 * hold it alone. Changes to files on disk run under a journal, and new file sizes wait in memory
 * until closeSizeListData writes them.
 */
#include "GameRes/AssetsFileMgr.h"

#include "GameRes/AssetsKey.h"
#include "GameRes/AssetsTagMgr.h"
#include "GameRes/PackFileIO.h"
#include "GameRes/PackJournal.h"

#include "engine/base/Log.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace {

std::unique_ptr<CAssetsFileMgr> g_fileMgr;
std::mutex g_fileMgrMutex;

} // namespace

// Creates the manager on first use. The mutex covers only creation and destruction, not the use of
// the returned reference, so nobody may still be using that reference when destroyInstance runs.
CAssetsFileMgr& CAssetsFileMgr::instance()
{
    std::lock_guard lock(g_fileMgrMutex);
    if (!g_fileMgr)
        g_fileMgr.reset(new CAssetsFileMgr());
    return *g_fileMgr;
}

void CAssetsFileMgr::destroyInstance()
{
    std::lock_guard lock(g_fileMgrMutex);
    g_fileMgr.reset();
}

// Joins the two parts without adding a separator, so the root has to end in a slash: "/sdcard/"
// gives "/sdcard/assets/". An empty root gives an empty folder, which loadRecordData later turns
// into a failed start.
std::string CAssetsFileMgr::storageAssetsFolder()
{
    const std::string root = MyUtils_getSDCardPath();
    return root.empty() ? std::string() : root + "assets/";
}

bool CAssetsFileMgr::init() { return init(storageAssetsFolder()); }

bool CAssetsFileMgr::init(const std::string& assetsFolder)
{
    std::unique_lock lock(m_tableMutex);
    // Cleared before anything else, so an early return below leaves the manager refusing
    // additions, updates, key lookups and tag lookups.
    m_init = false;
    m_assetsPath = assetsFolder;
    closeAll();
    // A change cut short by the last run is undone before anything of it is read.
    if (!m_assetsPath.empty() && !assets::recoverPackFolder(m_assetsPath)) {
        engine::logError("<CAssetsFileMgr ERROR>unfinished change not undone");
        return false;
    }
    if (!loadRecordData()) {
        // Before the first installation there are no packs yet: that is no fault.
        const bool installed = !m_assetsPath.empty() && std::filesystem::exists(pathOf(assets::kRecordFile));
        engine::logText("<CAssetsFileMgr ERROR>loadRecordData failed",
                        installed ? engine::LogLevel::Error : engine::LogLevel::Info);
        return false;
    }
    if (!loadTagData()) {
        engine::logError("<CAssetsFileMgr ERROR>loadTagData failed");
        return false;
    }
    if (!CAssetsTagMgr::instance().init(assetsFolder)) {
        engine::logError("<CAssetsFileMgr ERROR>AssetsTagMgr init failed");
        return false;
    }
    m_init = true;
    return true;
}

// The caller holds the table lock alone. Clearing the pack map only drops the manager's share of
// each pack: one handed out by getAssetsFile stays open until its last holder lets go.
void CAssetsFileMgr::closeAll()
{
    m_maxTag = 0;
    m_assetsFiles.clear();
    m_fileInfos.clear();
    m_recordEnd = 0;
    m_sizeList.clear();
    m_packMd5.clear();
    m_packMd5Loaded = false;
}

bool CAssetsFileMgr::loadRecordData()
{
    // Without a storage folder there is nothing to open (never the current directory).
    if (m_assetsPath.empty())
        return false;
    const auto bytes = assets::readWholeFile(pathOf(assets::kRecordFile));
    size_t whole = 0;
    if (!bytes || !assets::parseRecords(bytes->data(), bytes->size(), m_fileInfos, &whole))
        return false;
    // Remembers where the whole records end, which may be before the end of the file. If a
    // 1000-byte file ends in a 6-byte fragment, this is 994 and the next record is written there,
    // over the fragment.
    m_recordEnd = whole;
    return true;
}

// Opens each pack the tag list names as present, and a single one that won't open fails the whole
// start. The highest tag is kept separately, because the gaps below it are the packs still to be
// downloaded.
bool CAssetsFileMgr::loadTagData()
{
    const auto bytes = assets::readWholeFile(pathOf(assets::kTagListFile));
    if (!bytes)
        return false;
    const assets::TagList tags = assets::parseTagList(bytes->data(), bytes->size());
    m_maxTag = tags.maxTag;
    for (int tag : tags.present) {
        auto pack = openPack(tag);
        if (!pack)
            return false;
        m_assetsFiles[tag] = std::move(pack);
    }
    return true;
}

// Only opens the pack and leaves the map alone, so the caller decides whether to register it. Null
// means the pack's file was missing, empty or otherwise unusable.
std::shared_ptr<CAssetsFile> CAssetsFileMgr::openPack(int tag) const
{
    auto pack = std::make_shared<CAssetsFile>();
    if (!pack->init(static_cast<unsigned>(tag), pathOf(assets::packFileName(tag).c_str())))
        return nullptr;
    return pack;
}

bool CAssetsFileMgr::getInitState() const
{
    std::shared_lock lock(m_tableMutex);
    if (!m_init)
        engine::logWarning("<CAssetsFileMgr ERROR>no init");
    return m_init;
}

// Takes no lock itself. The pointer leads into the map, so it may be used only while the caller
// holds the table lock.
const FILE_INFO* CAssetsFileMgr::findInfo(uint32_t hashCode) const
{
    const auto found = m_fileInfos.find(hashCode);
    return found == m_fileInfos.end() ? nullptr : &found->second;
}

std::shared_ptr<CAssetsFile> CAssetsFileMgr::packOf(int tag) const
{
    const auto found = m_assetsFiles.find(tag);
    return found == m_assetsFiles.end() ? nullptr : found->second;
}

// A record alone is not enough: the pack it names must be open too, so a file in a pack not yet
// downloaded counts as missing. The caller holds the table lock.
bool CAssetsFileMgr::fileExists(uint32_t hashCode) const
{
    const FILE_INFO* info = findInfo(hashCode);
    return info && packOf(static_cast<int>(info->tag)) != nullptr;
}

bool CAssetsFileMgr::isFileInfoExist(const std::string& key) const
{
    std::shared_lock lock(m_tableMutex);
    return fileExists(assets::hashCode(key));
}

// Gives the key only when the file can be served from an open pack. An empty string covers the
// other cases alike: not started, ignored path, unresolvable parent references, no record, or pack
// not open. The caller holds the table lock, which also guards m_init.
std::string CAssetsFileMgr::keyOf(const std::string& path) const
{
    if (!m_init || assets::isIgnoredPath(path))
        return {};
    const auto resolved = assets::withoutParentReferences(assets::withForwardSlashes(path));
    if (!resolved)
        return {};
    std::string key = assets::keyOfPath(*resolved);
    return fileExists(assets::hashCode(key)) ? key : std::string();
}

std::string CAssetsFileMgr::getAssetsKey(const std::string& path) const
{
    std::shared_lock lock(m_tableMutex);
    return keyOf(path);
}

std::string CAssetsFileMgr::getAssetsSecondKey(const std::string& path) const
{
    const std::string normalised = assets::withForwardSlashes(path);
    const ASSETS_TAG_INFO entry = CAssetsTagMgr::instance().getResInfoByFileName(normalised);
    std::shared_lock lock(m_tableMutex);
    // With the entry's own pack open, the path goes back as it came, not as a key. Otherwise the
    // first occurrence of the fragment is swapped and the result looked up: with fragment "hd" and
    // substitute "sd", "ui/hd/a.png" is tried as "ui/sd/a.png".
    if (packOf(entry.tag))
        return path;
    if (entry.substitute.empty())
        return {};
    std::string substituted = normalised;
    substituted.replace(substituted.find(entry.fragment), entry.fragment.size(), entry.substitute);
    return keyOf(substituted);
}

// Returns -1 when there is no record or its tag is 0. Unlike keyOf, it doesn't ask whether the
// pack is open, so a positive tag may name a pack that is still absent.
int CAssetsFileMgr::getAssetsTag(const std::string& path) const
{
    std::shared_lock lock(m_tableMutex);
    // Before a successful start no file counts as packed, as for every other lookup.
    if (!m_init)
        return -1;
    const auto resolved = assets::withoutParentReferences(path);
    if (!resolved)
        return -1;
    const FILE_INFO* info = findInfo(assets::hashCode(assets::keyOfPath(*resolved)));
    return info && info->tag != 0 ? static_cast<int>(info->tag) : -1;
}

// Leaves info untouched when the hash has no record, so the caller must set it beforehand to
// recognise a miss.
void CAssetsFileMgr::getFileInfo(uint32_t hashCode, FILE_INFO& info) const
{
    std::shared_lock lock(m_tableMutex);
    if (const FILE_INFO* found = findInfo(hashCode))
        info = *found;
}

void CAssetsFileMgr::getFileInfo(const std::string& key, FILE_INFO& info) const
{
    getFileInfo(assets::hashCode(key), info);
}

std::shared_ptr<CAssetsFile> CAssetsFileMgr::packHolding(const FILE_INFO& info) const
{
    if (info.tag == 0) {
        engine::logError("<CAssetsFileMgr ERROR>getAssetsFile assets_file_tag is 0");
        return nullptr;
    }
    auto pack = packOf(static_cast<int>(info.tag));
    if (!pack)
        engine::logError("<CAssetsFileMgr ERROR readFileData> assetsFilePrt is nullptr");
    return pack;
}

std::unique_ptr<unsigned char[]> CAssetsFileMgr::readFileData(const FILE_INFO& info, unsigned& size, bool text) const
{
    std::shared_lock lock(m_tableMutex);
    const auto pack = packHolding(info);
    return pack ? pack->read(info, size, text) : nullptr;
}

std::unique_ptr<unsigned char[]> CAssetsFileMgr::readFileData(uint32_t hashCode, unsigned& size, bool text) const
{
    std::shared_lock lock(m_tableMutex);
    const FILE_INFO* info = findInfo(hashCode);
    // A missing record is replaced by an empty one, whose tag 0 makes packHolding log and return
    // null. That null is what keeps the next line from following a null info, so a default
    // FILE_INFO must keep tag 0.
    const auto pack = packHolding(info ? *info : FILE_INFO{});
    return pack ? pack->read(*info, size, text) : nullptr;
}

std::unique_ptr<unsigned char[]> CAssetsFileMgr::readFileData(const std::string& key, unsigned& size, bool text) const
{
    return readFileData(assets::hashCode(key), size, text);
}

bool CAssetsFileMgr::readFileInto(const std::string& key, std::vector<unsigned char>& data) const
{
    std::shared_lock lock(m_tableMutex);
    const FILE_INFO* info = findInfo(assets::hashCode(key));
    const auto pack = packHolding(info ? *info : FILE_INFO{});
    // The address is taken after the resize, since growing a vector can move its storage. When the
    // read fails the vector may already have its new size, so its content counts only if this
    // returns true.
    return pack && pack->readInto(*info, [&data](uint32_t totalSize) {
        data.resize(totalSize);
        return data.data();
    });
}

bool CAssetsFileMgr::addFileData(FILE_HEADER& header, const unsigned char* data, const std::string& key)
{
    // getInitState takes the table lock itself, so it has to be called before the lock below;
    // inside it, the same thread would lock the mutex twice.
    if (!getInitState())
        return false;
    std::unique_lock lock(m_tableMutex);
    return addFileUnlocked(header, data, key);
}

// The caller holds the table lock alone; updateFileData comes here with it already taken. Added
// files go to pack 1 whatever tag the header carries.
bool CAssetsFileMgr::addFileUnlocked(FILE_HEADER& header, const unsigned char* data, const std::string& key)
{
    const auto pack = packOf(1);
    if (!pack) {
        engine::logError("<CAssetsFileMgr ERROR>addFileData assetsFilePrt is nullptr");
        return false;
    }
    // A record the next start would refuse makes the whole record file unusable: never write one.
    if (key.size() > assets::kMaxRecordKeyLength || assets::hashCode(key) != header.hashCode) {
        engine::logError("<CAssetsFileMgr ERROR>addFileData bad key:%s", key.c_str());
        return false;
    }
    // Pack and record file change together or not at all.
    // The record goes right after the whole records: a short fragment there, which the reader
    // ignores, would otherwise shift it and spoil the whole file.
    assets::PackJournal journal(m_assetsPath);
    if (!journal.keepLength(assets::packFileName(1)) ||
        !journal.keepBytes(assets::kRecordFile, m_recordEnd, sizeof(SIMPLE_HEADER)) || !journal.begin()) {
        engine::logError("<CAssetsFileMgr ERROR>addFileData cannot start:%s", key.c_str());
        return false;
    }
    if (!pack->add(header, data)) {
        journal.rollBack();
        // The pack remembers its own length and would still count the bytes the journal has just
        // cut off.
        pack->reloadLength();
        return false;
    }
    // Without its record the stored copy is lost at the next start: that is a failed addition.
    if (!assets::appendRecordToFile(pathOf(assets::kRecordFile), m_recordEnd, 1, header.pos, key) ||
        !journal.commit()) {
        engine::logError("<CAssetsFileMgr ERROR>addFileData record not written:%s", key.c_str());
        journal.rollBack();
        pack->reloadLength();
        return false;
    }
    // The tables change only after the commit, so a failed addition leaves them as they were. With
    // the end at 100 and a 12-character key, the next record goes at 112 plus the size of
    // SIMPLE_HEADER.
    m_recordEnd += sizeof(SIMPLE_HEADER) + key.size();
    m_fileInfos.insert_or_assign(header.hashCode, FILE_INFO{header.hashCode, header.pos, 1, key});
    setFileSizeUnlocked(header.hashCode, header.totalSize);
    engine::log("<CAssetsFileMgr addFileData>%s", key.c_str());
    return true;
}

// Rewrites a stored file in place, or adds it to pack 1 when it has no record, its record has tag
// 0, or the pack named by header.tag isn't open.
bool CAssetsFileMgr::updateFileData(FILE_HEADER& header, const unsigned char* data, const std::string& key)
{
    if (!getInitState())
        return false;
    std::unique_lock lock(m_tableMutex);
    const FILE_INFO* found = findInfo(header.hashCode);
    const auto pack = packOf(static_cast<int>(header.tag));
    if (!found || found->tag == 0 || !pack)
        return addFileUnlocked(header, data, key);
    const FILE_INFO info = *found;
    // closeSizeListData empties the list, so the first update after it loads the list again.
    // Without a list there is nothing to check the stored length against, and the update is
    // refused.
    if (m_sizeList.empty() && !loadSizeListUnlocked())
        return false;
    const auto expected = m_sizeList.find(info.hashCode);
    const uint32_t expectedSize = expected == m_sizeList.end() ? 0 : expected->second.size;
    // The stored length must agree with the size list before any byte is overwritten: a listed 500
    // against a stored 480 is refused. A file absent from the list is expected to have length 0,
    // so one with a real length is refused too.
    if (pack->getFileLength(info) != expectedSize || !pack->update(info, header, data))
        return false;
    setFileSizeUnlocked(info.hashCode, header.totalSize);
    return true;
}

bool CAssetsFileMgr::loadSizeListData()
{
    std::unique_lock lock(m_tableMutex);
    return loadSizeListUnlocked();
}

bool CAssetsFileMgr::loadSizeListUnlocked()
{
    const std::string path = pathOf(assets::kSizeListFile);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return false;
    const auto bytes = assets::readWholeFile(path);
    if (!bytes) {
        engine::logError("<CAssetsFileMgr::loadSizeListData>error: sizelist file");
        return false;
    }
    // Replaces the whole map, so sizes changed since the last closeSizeListData and not yet
    // written are dropped.
    m_sizeList = assets::parseSizeList(bytes->data(), bytes->size());
    return true;
}

void CAssetsFileMgr::setFileSize(uint32_t hashCode, uint32_t size)
{
    std::unique_lock lock(m_tableMutex);
    setFileSizeUnlocked(hashCode, size);
}

// Changes memory only, and ignores a hash the list doesn't hold. An entry marked Append keeps that
// mark, because it has no place in the file yet and must still go at the end.
void CAssetsFileMgr::setFileSizeUnlocked(uint32_t hashCode, uint32_t size)
{
    const auto entry = m_sizeList.find(hashCode);
    if (entry == m_sizeList.end())
        return;
    entry->second.size = size;
    if (entry->second.state == SIZE_INFO::Unchanged)
        entry->second.state = SIZE_INFO::Rewrite;
}

bool CAssetsFileMgr::closeSizeListData()
{
    std::unique_lock lock(m_tableMutex);
    if (m_sizeList.empty())
        return true;
    const std::string path = pathOf(assets::kSizeListFile);
    assets::FileDescriptor fd(assets::packFileIO().open(path, O_RDWR, 0));
    struct stat status {};
    if (!fd || fstat(fd.get(), &status) != 0)
        return false;
    // The marked entries are written back as one change.
    assets::PackJournal journal(m_assetsPath);
    // The old length lets appended entries be cut off again, and the 8 bytes kept for each
    // rewritten entry restore its hash and size. Both have to be registered before the journal
    // begins.
    bool ok = journal.keepLength(assets::kSizeListFile);
    for (const auto& [hash, entry] : m_sizeList) {
        if (entry.state == SIZE_INFO::Rewrite)
            ok = journal.keepBytes(assets::kSizeListFile, entry.offset, 8) && ok;
    }
    ok = ok && journal.begin();
    uint64_t end = static_cast<uint64_t>(status.st_size);
    for (const auto& [hash, entry] : m_sizeList) {
        if (!ok || entry.state == SIZE_INFO::Unchanged)
            continue;
        const uint32_t record[2] = {entry.hashCode, entry.size};
        // Rewritten entries go back to their own offset, appended ones go one after another from
        // the old end: in an 80-byte file, two new entries land at 80 and 88.
        const uint64_t at = entry.state == SIZE_INFO::Rewrite ? entry.offset : end;
        ok = assets::writeFully(fd.get(), at, record, sizeof record);
        if (entry.state == SIZE_INFO::Append)
            end += sizeof record;
    }
    ok = ok && journal.commit();
    if (!ok)
        journal.rollBack();
    // Emptied after a failure as well, so the next update starts from what the file really holds.
    m_sizeList.clear();
    return ok;
}

bool CAssetsFileMgr::addAssetsFile(int tag)
{
    std::unique_lock lock(m_tableMutex);
    // Drops the manager's share of an earlier pack with this tag before opening it anew; whoever
    // got that pack from getAssetsFile keeps the old object.
    m_assetsFiles.erase(tag);
    auto pack = openPack(tag);
    if (!pack)
        return false;
    m_assetsFiles[tag] = std::move(pack);
    // The tag list stores tags as 32-bit integers, so the value is fixed to that width before its
    // bytes are appended.
    const int32_t entry = tag;
    assets::PackJournal journal(m_assetsPath);
    if (!journal.keepLength(assets::kTagListFile) || !journal.begin())
        return false;
    if (assets::appendToFile(pathOf(assets::kTagListFile), &entry, sizeof entry) && journal.commit())
        return true;
    journal.rollBack();
    return false;
}

// Gives the lowest tag without an open pack, or 0 when none is missing: with a highest tag of 4
// and packs 1, 2 and 4 open, it returns 3.
int CAssetsFileMgr::getNextDownloadAssetsTag() const
{
    std::shared_lock lock(m_tableMutex);
    for (int tag = 1; tag <= m_maxTag; ++tag) {
        if (!packOf(tag))
            return tag;
    }
    return 0;
}

std::vector<int> CAssetsFileMgr::getAllDownloadAssetsTag(int& count) const
{
    std::shared_lock lock(m_tableMutex);
    count = m_maxTag - static_cast<int>(m_assetsFiles.size());
    std::vector<int> tags;
    if (count <= 0)
        return tags;
    for (int tag = 1; tag <= m_maxTag; ++tag) {
        if (packOf(tag))
            continue;
        // The count assumes that open packs lie within 1 to m_maxTag. With a highest tag of 3 and
        // packs 1 and 7 open it is 1, yet 2 and 3 are both missing: 2 is listed, then 3 stops the
        // loop with an error.
        if (static_cast<int>(tags.size()) >= count) {
            engine::logError("<CAssetsFileMgr ERROR>getAllDownloadAssetsTag");
            break;
        }
        tags.push_back(tag);
    }
    count = static_cast<int>(tags.size());
    return tags;
}

std::string CAssetsFileMgr::getAssetsPackMd5(int tag)
{
    // Locked alone although it looks like a read, because the first call fills the cache. If the
    // file can't be read the loaded flag stays clear, so a later call tries again.
    std::unique_lock lock(m_tableMutex);
    if (!m_packMd5Loaded) {
        const auto bytes = assets::readWholeFile(pathOf(assets::kSubPackMd5File));
        if (!bytes)
            return {};
        m_packMd5 = assets::parseSubPackMd5(bytes->data(), bytes->size(), m_maxTag);
        m_packMd5Loaded = true;
    }
    const auto found = m_packMd5.find(tag);
    return found == m_packMd5.end() ? std::string() : found->second;
}

std::shared_ptr<CAssetsFile> CAssetsFileMgr::getAssetsFile(int tag) const
{
    std::shared_lock lock(m_tableMutex);
    return packOf(tag);
}

std::vector<FILE_INFO> CAssetsFileMgr::getAllFileInfo() const
{
    std::shared_lock lock(m_tableMutex);
    std::vector<FILE_INFO> infos;
    infos.reserve(m_fileInfos.size());
    for (const auto& entry : m_fileInfos)
        infos.push_back(entry.second);
    return infos;
}

int CAssetsFileMgr::getMaxTag() const
{
    std::shared_lock lock(m_tableMutex);
    return m_maxTag;
}
