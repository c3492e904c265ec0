/*
 * Makes a change to several pack files undoable. Before the change, the keep functions note each
 * file's length, identity and the bytes about to be overwritten; begin() stores these notes in a
 * checksummed journal, and the files may be changed after that. commit() syncs the files and then
 * removes the journal, which settles the change. Until then rollBack(), or recoverPackFolder() at
 * a later start, writes the old bytes back and cuts the files to their old length.
 */
#include "GameRes/PackJournal.h"

#include "GameRes/AssetsIndex.h"
#include "GameRes/PackFileIO.h"

#include "engine/base/Log.h"
#include "FrameWork/FW_Util/Md5Util.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace assets {

namespace {

constexpr const char* kJournalTag = "PACKJOURNAL";
constexpr int kJournalVersion = 1;
constexpr size_t kChecksumLength = 32;

std::string journalPath(const std::string& folder) { return folder + kJournalFile; }

// The fields must be written in the order in which decode() reads them.
Bytes encode(const std::vector<PackJournal::Entry>& entries)
{
    TaggedFileWriter writer(kJournalTag, kJournalVersion, static_cast<int>(entries.size()));
    CDataWriteBuff& out = writer.buff();
    for (const PackJournal::Entry& entry : entries) {
        out.WriteString(entry.name);
        out.WriteValue(uint8_t{entry.existed});
        out.WriteValue(entry.length);
        out.WriteValue(entry.device);
        out.WriteValue(entry.inode);
        out.WriteValue(static_cast<uint32_t>(entry.regions.size()));
        for (const PackJournal::Region& region : entry.regions) {
            out.WriteValue(region.offset);
            out.WriteString(region.bytes);
        }
    }
    // A journal is acted on only when it is whole: its checksum closes it.
    const std::string checksum = CMd5Util::GetMd5CodeByDataBuff(out.GetData(), size_t(out.GetLength()));
    out.Write(checksum.data(), 1, static_cast<unsigned>(checksum.size()));
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
}

std::optional<std::vector<PackJournal::Entry>> decode(const Bytes& bytes)
{
    // A shorter input has no room for the checksum, and the subtraction below would wrap around.
    // For 500 bytes the body is the first 468 and the checksum the last 32.
    if (bytes.size() < kChecksumLength || bytes.size() > UINT32_MAX)
        return std::nullopt;
    const size_t body = bytes.size() - kChecksumLength;
    const std::string stored(reinterpret_cast<const char*>(bytes.data() + body), kChecksumLength);
    if (CMd5Util::GetMd5CodeByDataBuff(bytes.data(), body) != stored)
        return std::nullopt;
    TaggedFileReader reader;
    if (!reader.openBytes(bytes.data(), static_cast<unsigned>(body), kJournalTag) ||
        reader.version() != kJournalVersion)
        return std::nullopt;
    std::vector<PackJournal::Entry> entries;
    reader.readRecords([&entries](CDataReadBuff& in) {
        PackJournal::Entry entry;
        uint8_t existed = 0;
        uint32_t regions = 0;
        in.PopString(entry.name);
        in.PopValue(existed);
        in.PopValue(entry.length);
        in.PopValue(entry.device);
        in.PopValue(entry.inode);
        in.PopValue(regions);
        entry.existed = existed != 0;
        // Stops at the first short read, so a wrong region count cannot keep adding empty regions.
        for (uint32_t i = 0; i < regions && !in.HadShortRead(); ++i) {
            PackJournal::Region region;
            in.PopValue(region.offset);
            in.PopString(region.bytes);
            entry.regions.push_back(std::move(region));
        }
        entries.push_back(std::move(entry));
    });
    if (reader.buff().HadShortRead() || static_cast<int>(entries.size()) != reader.count())
        return std::nullopt;
    return entries;
}

// The journal names the files of its own folder and nothing else.
bool isPlainName(const std::string& name)
{
    // The name is appended to the folder as text: a slash or ".." could lead out of it, and a NUL
    // would cut the path short in the system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Puts one file back as the entry kept it. A file that is gone, or that is another file now (a
// fresh installation put a new copy in its place), has nothing of the change left in it.
bool undo(const std::string& folder, const PackJournal::Entry& entry)
{
    // A file that did not exist when it was noted is left as it is, even if the change has created
    // it since.
    if (!entry.existed || !isPlainName(entry.name))
        return true;
    PackFileIO& io = packFileIO();
    FileDescriptor fd(io.open(folder + entry.name, O_RDWR | O_NOFOLLOW, 0));
    // Missing, a folder or a symbolic link: not the file that was noted, so there is nothing to
    // undo. Any other error is a failure, which keeps the journal for another try.
    if (!fd)
        return errno == ENOENT || errno == EISDIR || errno == ELOOP;
    struct stat status {};
    if (fstat(fd.get(), &status) != 0)
        return false;
    // Device and inode show whether this is still the same file. One shorter than the kept length
    // is also taken as replaced, since the truncate below would pad it with zeros.
    if (!S_ISREG(status.st_mode) || uint64_t(status.st_dev) != entry.device || uint64_t(status.st_ino) != entry.inode ||
        uint64_t(status.st_size) < entry.length) {
        engine::logWarning("<PackJournal>%s was replaced since, nothing to undo", entry.name.c_str());
        return true;
    }
    for (const PackJournal::Region& region : entry.regions) {
        // Compared by subtraction so that offset plus size cannot overflow. With a length of 100,
        // a region of 20 bytes at 90 is skipped because 20 is more than the 10 left.
        if (region.offset > entry.length || region.bytes.size() > entry.length - region.offset)
            continue;
        if (!writeFully(fd.get(), region.offset, region.bytes.data(), region.bytes.size()))
            return false;
    }
    // Cuts off what the change appended: a file noted at 1000 bytes and grown to 1300 returns to
    // 1000. The sync must come before the journal is removed, or a crash could lose the restored
    // bytes.
    return io.truncate(fd.get(), entry.length) && io.sync(fd.get());
}

bool undoAll(const std::string& folder, const std::vector<PackJournal::Entry>& entries)
{
    bool ok = true;
    for (const PackJournal::Entry& entry : entries)
        ok = undo(folder, entry) && ok;
    return ok;
}

bool removeJournal(const std::string& folder)
{
    // Without the folder sync the journal could be back after a crash, and the next start would
    // undo a committed change.
    return packFileIO().remove(journalPath(folder)) && syncFolder(folder);
}

// Temporary files of a journal whose writing was cut short.
void removeUnfinishedJournals(const std::string& folder)
{
    const std::string prefix = std::string(kJournalFile) + ".part";
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = item.path().filename().string();
        if (name.starts_with(prefix))
            packFileIO().remove(item.path().string());
    }
}

} // namespace

PackJournal::PackJournal(std::string folder) : m_folder(std::move(folder)) {}

// Going out of scope between begin() and a successful commit() undoes the change, so early returns
// in the caller need no clean-up of their own.
PackJournal::~PackJournal()
{
    if (m_begun && !m_done)
        rollBack();
}

PackJournal::Entry* PackJournal::entryOf(const std::string& name)
{
    // The first note of a file stands; its length is not read again. The pointer returned leads
    // into the vector and holds only until another entry is added.
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&name](const Entry& entry) { return entry.name == name; });
    if (found != m_entries.end())
        return &*found;
    Entry entry;
    entry.name = name;
    struct stat status {};
    const bool present = ::stat((m_folder + name).c_str(), &status) == 0;
    if (!present && errno != ENOENT)
        return nullptr;
    // Only a regular file is changed; a missing one, or anything else, has nothing to undo.
    if (present && S_ISREG(status.st_mode)) {
        entry.existed = true;
        entry.length = uint64_t(status.st_size);
        entry.device = uint64_t(status.st_dev);
        entry.inode = uint64_t(status.st_ino);
    }
    m_entries.push_back(std::move(entry));
    return &m_entries.back();
}

bool PackJournal::keepLength(const std::string& name)
{
    // A failed note is remembered for good: later keep calls return false as well, and begin()
    // refuses to start.
    if (!entryOf(name))
        m_failed = true;
    return !m_failed;
}

bool PackJournal::keepBytes(const std::string& name, uint64_t offset, uint64_t size)
{
    Entry* entry = entryOf(name);
    if (!entry) {
        m_failed = true;
        return false;
    }
    // Bytes at or past the kept length need no copy, because undoing truncates them away.
    if (!entry->existed || offset >= entry->length || size == 0)
        return !m_failed;
    // Just the part inside the old length is kept: for a length of 1000, 300 bytes from offset 900
    // become a region of 100.
    Region region{offset, std::string(static_cast<size_t>(std::min(size, entry->length - offset)), '\0')};
    FileDescriptor fd(::open((m_folder + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::pread(fd.get(), region.bytes.data(), region.bytes.size(), off_t(offset)) != ssize_t(region.bytes.size()))
        m_failed = true;
    else
        entry->regions.push_back(std::move(region));
    return !m_failed;
}

bool PackJournal::begin()
{
    // With a note missing, the change could not be fully undone, so it must not begin.
    if (m_failed || m_begun)
        return false;
    const Bytes bytes = encode(m_entries);
    if (!replaceFile(journalPath(m_folder), bytes.data(), bytes.size())) {
        engine::logError("<PackJournal>cannot write %s", journalPath(m_folder).c_str());
        // It may have reached its place before the failure; unused, it must not stay.
        removeJournal(m_folder);
        return false;
    }
    m_begun = true;
    return true;
}

bool PackJournal::commit()
{
    if (!m_begun || m_done)
        return false;
    PackFileIO& io = packFileIO();
    for (const Entry& entry : m_entries) {
        // A file that was absent when noted is not synced here; the code that creates it has to
        // make it durable.
        if (!entry.existed)
            continue;
        FileDescriptor fd(io.open(m_folder + entry.name, O_RDONLY, 0));
        if (!fd || !io.sync(fd.get()))
            return false;
    }
    // Removed only after every noted file is synced; the other way round, a crash could leave half
    // a change and nothing to undo it with. On failure m_done stays false, so rollBack() still
    // works.
    if (!removeJournal(m_folder))
        return false;
    m_done = true;
    return true;
}

bool PackJournal::rollBack()
{
    if (!m_begun || m_done)
        return true;
    // Set before the work, so the destructor does not try a second time after a failure.
    m_done = true;
    // A failed undo skips the removal, which leaves the journal for recoverPackFolder().
    if (undoAll(m_folder, m_entries) && removeJournal(m_folder))
        return true;
    engine::logError("<PackJournal>cannot undo an unfinished change in %s; the next start will", m_folder.c_str());
    return false;
}

// Must not run while a PackJournal is active in the folder: it would take that journal for a
// leftover and undo the change under way.
bool recoverPackFolder(const std::string& folder)
{
    removeUnfinishedJournals(folder);
    const std::string path = journalPath(folder);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return !error;
    const auto bytes = readWholeFile(path);
    const auto entries = bytes ? decode(*bytes) : std::nullopt;
    if (!entries) {
        // Never whole, so no change it guards ever began.
        engine::logWarning("<PackJournal>unfinished journal removed: %s", path.c_str());
        return removeJournal(folder);
    }
    // After a failed undo the journal stays and the next start tries again; repeating is harmless,
    // as the same bytes and lengths are put back.
    if (!undoAll(folder, *entries) || !removeJournal(folder)) {
        engine::logError("<PackJournal>cannot undo the unfinished change in %s", folder.c_str());
        return false;
    }
    engine::logWarning("<PackJournal>an unfinished change in %s was undone", folder.c_str());
    return true;
}

} // namespace assets
