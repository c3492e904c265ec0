/*
 * Stores many files in one pack on disk, each as a chain of sections made of a FILE_HEADER and the
 * data behind it. A file starts as the section that add appends; update writes over its sections
 * in place and appends another when the new content is larger. Before changing anything, update
 * has loadChain check the whole chain and has a journal keep the old bytes, so a failed rewrite
 * can be rolled back. read and readInto use preadAt and take no lock, while the other public
 * operations hold m_mutex, since they share the stream or change the pack.
 */
#include "GameRes/AssetsFile.h"

#include "GameRes/PackFileIO.h"
#include "GameRes/PackJournal.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Offsets of sections point at their header, so a section's data starts this many bytes further
// on.
constexpr uint64_t kHeaderSize = sizeof(FILE_HEADER);
// Offsets in headers and records are 32 bits: a pack never grows past them.
constexpr uint64_t kMaxPackLength = UINT32_MAX;

} // namespace

// Sections sharing bytes (a chain that loops or points into itself) would be written over one
// another by a rewrite.
bool CAssetsFile::sectionsOverlap(uint64_t firstAt, uint64_t firstSpan, const std::vector<Section>& rest)
{
    // Each span runs from the header to just past the data, end excluded. Once they are sorted by
    // start, comparing neighbours is enough, because if two spans overlap, some neighbouring pair
    // does too. Spans 100 to 160 and 160 to 200 only touch and are accepted.
    std::vector<std::pair<uint64_t, uint64_t>> spans{{firstAt, firstAt + kHeaderSize + firstSpan}};
    for (const Section& section : rest)
        spans.emplace_back(section.at, section.at + kHeaderSize + section.header.length);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second)
            return true;
    }
    return false;
}

// A rewrite in progress: the stored file's chain as found, and the new content.
struct CAssetsFile::Rewrite {
    // The references and the data pointer belong to the caller of update, so a Rewrite must not
    // outlive that call.
    const FILE_INFO& info;
    // In a first header, length is the data held in that section, totalSize the size of the whole
    // file, sectionCount the number of further sections and nextpos the offset of the next one.
    FILE_HEADER first;
    std::vector<Section> rest;
    const FILE_HEADER& header;
    const unsigned char* data;
    uint32_t newSize() const { return header.totalSize; }
};

CAssetsFile::~CAssetsFile()
{
    if (m_file)
        std::fclose(m_file);
}

bool CAssetsFile::init(unsigned tag, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_tag = tag;
    m_path = path;
    // This mode opens for reading and writing but creates nothing, so a missing pack is an error
    // here and not a new empty file.
    m_file = std::fopen(path.c_str(), "r+b");
    struct stat status {};
    const bool usable = m_file && fstat(fileno(m_file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    if (!usable) {
        engine::logError("<CAssetsFile>init error: %d,%s", static_cast<int>(tag), path.c_str());
        if (m_file)
            std::fclose(m_file);
        // Both handles are reset because they guard different paths: preadAt tests m_fd, while
        // seekTo and writeAt test m_file. After a failed init, reads and writes therefore fail
        // instead of using a closed file.
        m_file = nullptr;
        m_fd = -1;
        m_packageLen = 0;
        return false;
    }
    m_fd = fileno(m_file);
    m_packageLen = static_cast<uint64_t>(status.st_size);
    return true;
}

uint64_t CAssetsFile::getLength()
{
    std::lock_guard lock(m_mutex);
    return m_packageLen;
}

bool CAssetsFile::seekTo(uint64_t offset)
{
    // The limit lies one header above the largest pack because section data starts that far behind
    // an offset that may itself be near the 32-bit limit.
    return m_file && offset <= kMaxPackLength + kHeaderSize && fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool CAssetsFile::readAt(uint64_t offset, void* dst, size_t size)
{
    // Seeking and reading are two steps on the stream's one position, so the caller must hold
    // m_mutex. A size of 0 counts as an error.
    if (size == 0 || !seekTo(offset) || std::fread(dst, 1, size, m_file) != size) {
        engine::log("<CAssetsFile>read error!");
        return false;
    }
    return true;
}

bool CAssetsFile::writeAt(uint64_t offset, const void* src, size_t size)
{
    // Positioned writes on the descriptor through the file layer: nothing waits in a stream
    // buffer, so what the layer accepted is what a later sync makes durable.
    if (size == 0 || !m_file || offset > kMaxPackLength + kHeaderSize ||
        !assets::writeFully(fileno(m_file), offset, src, size)) {
        engine::logError("<CAssetsFile>write error!");
        return false;
    }
    return true;
}

bool CAssetsFile::zeroAt(uint64_t offset, uint64_t size)
{
    // Zero bytes is a failure here, so callers first test that there is a tail to clear.
    if (size == 0) {
        engine::logWarning("<CAssetsFile zeroData> zero_size error");
        return false;
    }
    static const unsigned char zeros[64 * 1024] = {};
    for (uint64_t done = 0; done < size;) {
        // Large ranges go out in blocks of at most 65536 bytes: 150000 bytes take two full blocks
        // and one of 18928.
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof zeros, size - done));
        if (!writeAt(offset + done, zeros, chunk)) {
            engine::logError("<CAssetsFile zeroData> wirite error");
            return false;
        }
        done += chunk;
    }
    return true;
}

bool CAssetsFile::writeHeaderAt(uint64_t offset, FILE_HEADER header)
{
    // The header is a copy, so the caller's stays as it was. Stamping the section's own offset
    // matters because loadChain refuses a further section whose pos does not lie behind the file's
    // first header.
    header.pos = static_cast<uint32_t>(offset);
    header.tag = m_tag;
    return writeAt(offset, &header, sizeof header);
}

void CAssetsFile::reloadLength()
{
    std::lock_guard lock(m_mutex);
    refreshLength();
}

// Also drops whatever the read stream buffered, which writes on the descriptor have outdated.
void CAssetsFile::refreshLength()
{
    struct stat status {};
    if (m_file && std::fflush(m_file) == 0 && fstat(fileno(m_file), &status) == 0)
        m_packageLen = static_cast<uint64_t>(status.st_size);
}

bool CAssetsFile::zeroData(uint64_t offset, uint64_t size)
{
    std::lock_guard lock(m_mutex);
    const bool ok = zeroAt(offset, size);
    // The length is read again even after a failure, since some blocks may already have been
    // written and have made the pack longer.
    refreshLength();
    return ok;
}

bool CAssetsFile::readData(uint64_t offset, void* dst, size_t size)
{
    std::lock_guard lock(m_mutex);
    return readAt(offset, dst, size);
}

bool CAssetsFile::writeData(uint64_t offset, const void* src, size_t size)
{
    std::lock_guard lock(m_mutex);
    const bool ok = writeAt(offset, src, size);
    refreshLength();
    return ok;
}

bool CAssetsFile::preadAt(uint64_t offset, void* dst, size_t size) const
{
    auto* out = static_cast<unsigned char*>(dst);
    size_t done = 0;
    const bool inPack = m_fd >= 0 && offset <= kMaxPackLength + kHeaderSize;
    while (inPack && done < size) {
        // pread is given its own offset and leaves the stream position alone, which is why readers
        // need no lock. It may deliver fewer bytes than asked, so the loop goes on from done; a
        // signal only repeats the call, while end of file or another error ends it and the read
        // fails.
        const ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    if (size == 0 || done != size) {
        engine::log("<CAssetsFile>read error!");
        return false;
    }
    return true;
}

std::unique_ptr<unsigned char[]> CAssetsFile::read(const FILE_INFO& info, unsigned& size, bool text)
{
    if (info.tag != m_tag)
        return nullptr;
    size = 0;
    std::unique_ptr<unsigned char[]> buffer;
    uint32_t total = 0;
    const bool ok = readInto(info, [&](uint32_t totalSize) {
        total = totalSize;
        // The buffer is not initialized, because readChainInto fills it or zeroes what it does not
        // reach. Text gets one more byte, set to 0, so it can be used as a C string; size leaves
        // it out: 10 bytes of text take 11 and report 10.
        buffer = std::make_unique_for_overwrite<unsigned char[]>(totalSize + (text ? 1 : 0));
        if (text)
            buffer[totalSize] = 0;
        return buffer.get();
    });
    if (!ok)
        return nullptr;
    size = total;
    return buffer;
}

bool CAssetsFile::readInto(const FILE_INFO& info, const BufferFor& bufferFor)
{
    if (info.tag != m_tag)
        return false;
    const char* key = info.key.c_str();
    FILE_HEADER first;
    // A total beyond the pack cannot be stored in it: the header is damaged, nothing is allocated.
    if (!preadAt(info.offset, &first, sizeof first) ||
        (first.hashCode == info.hashCode && first.totalSize > m_packageLen.load(std::memory_order_acquire))) {
        engine::logError("<CAssetsFile>read failed:%s", key);
        return false;
    }
    if (first.hashCode != info.hashCode || first.totalSize == 0) {
        if (first.hashCode != info.hashCode)
            engine::logError("<CAssetsFile>read warning:%s -- _header.hashCode != _fileinfo.hash_code", key);
        if (first.totalSize == 0)
            engine::logError("<CAssetsFile>read warning:%s -- _header.total_size <= 0", key);
        return false;
    }
    // bufferFor is called once at most, and only after the header has passed its checks. It may
    // return null to refuse. If the chain then fails, the buffer may already hold part of the
    // file.
    unsigned char* buffer = bufferFor(first.totalSize);
    if (!buffer || !readChainInto(info, first, buffer)) {
        engine::logError("<CAssetsFile>read failed:%s", key);
        return false;
    }
    return true;
}

bool CAssetsFile::readChainInto(const FILE_INFO& info, const FILE_HEADER& first, unsigned char* buffer)
{
    // Without further sections the whole file lies behind the first header, and its size is taken
    // from totalSize; length is not consulted.
    if (first.sectionCount == 0)
        return preadAt(info.offset + kHeaderSize, buffer, first.totalSize);
    // This keeps the read below from running past a buffer of totalSize bytes.
    if (first.length > first.totalSize)
        return false;
    if (first.length > 0 && !preadAt(info.offset + kHeaderSize, buffer, first.length))
        return false;
    const uint64_t packLength = m_packageLen.load(std::memory_order_acquire);
    uint64_t collected = first.length;
    uint32_t next = first.nextpos;
    for (uint32_t i = 0; i < first.sectionCount && collected < first.totalSize; ++i) {
        // A bad link ends the chain but does not fail the read. With a total of 100, a first
        // section of 60 and next at 0, bytes 60 to 99 come back as zeros. A section that cannot be
        // read, or that holds too much, does fail it.
        if (next == 0 || next >= packLength) {
            engine::logWarning("<CAssetsFile>read nextpos <= 0 || nextpos >= m_packageLen");
            break;
        }
        FILE_HEADER section;
        if (!preadAt(next, &section, sizeof section))
            return false;
        if (section.length == 0 || section.pos == 0 || section.pos >= packLength)
            break;
        // A chain holding more than the file's total is damaged: never write past the buffer.
        if (collected + section.length > first.totalSize)
            return false;
        if (!preadAt(uint64_t{next} + kHeaderSize, buffer + collected, section.length))
            return false;
        collected += section.length;
        next = section.nextpos;
    }
    // Bytes a chain that ends early never reaches read as zero.
    std::memset(buffer + collected, 0, first.totalSize - collected);
    return true;
}

unsigned CAssetsFile::getFileLength(const FILE_INFO& info)
{
    if (info.tag != m_tag)
        return 0;
    std::lock_guard lock(m_mutex);
    FILE_HEADER first;
    if (!readAt(info.offset, &first, sizeof first)) {
        engine::logWarning("<CAssetsFile>getFileLength failed:%s", info.key.c_str());
        return 0;
    }
    if (first.hashCode != info.hashCode) {
        engine::logWarning("<CAssetsFile>getFileLength error:%s -- hashCode diff", info.key.c_str());
        return 0;
    }
    if (first.totalSize == 0) {
        engine::logWarning("<CAssetsFile>getFileLength error:%s -- total_size < 0", info.key.c_str());
        return 0;
    }
    return first.totalSize;
}

bool CAssetsFile::add(FILE_HEADER& header, const unsigned char* data)
{
    std::lock_guard lock(m_mutex);
    const uint64_t end = m_packageLen;
    // The sum is done in 64 bits, so it cannot wrap before it is compared, and the offset stored
    // below is known to fit in 32 bits.
    if (!m_file || end + kHeaderSize + header.totalSize > kMaxPackLength) {
        engine::logError("<CAssetsFile>write error!");
        return false;
    }
    // The header is the caller's own, so it learns from pos where the file was put. Apart from pos
    // and tag, the fields go to disk as the caller set them.
    header.pos = static_cast<uint32_t>(end);
    header.tag = m_tag;
    bool ok = writeAt(end, &header, sizeof header);
    if (ok && header.totalSize > 0)
        ok = writeAt(end + kHeaderSize, data, header.totalSize);
    // Half a section past the end would only be in the way of the next addition.
    if (!ok)
        assets::packFileIO().truncate(fileno(m_file), end);
    refreshLength();
    return ok;
}

CAssetsFile::ChainFault CAssetsFile::loadChain(const FILE_INFO& info, FILE_HEADER& first, std::vector<Section>& rest)
{
    // These checks are stricter than those of readChainInto, which accepts a chain that ends
    // early: the sections found here will be written over, so each must exist, lie inside the pack
    // and share no bytes with another. The caller must hold m_mutex.
    if (info.tag != m_tag)
        return ChainFault::TagMismatch;
    if (!readAt(info.offset, &first, sizeof first))
        return ChainFault::ReadFailed;
    if (first.hashCode != info.hashCode)
        return ChainFault::HashMismatch;
    if (first.totalSize == 0)
        return ChainFault::SizeZero;
    const uint64_t firstData = uint64_t{info.offset} + kHeaderSize;
    // A single section is read by its totalSize, so its span must cover that even where length is
    // smaller: length 0 with totalSize 50 spans 50 bytes.
    const uint64_t firstSpan = first.sectionCount == 0 ? std::max(first.length, first.totalSize) : first.length;
    if (firstData + firstSpan > m_packageLen)
        return ChainFault::SectionPosOrLen;
    // Every section takes a header's room at least: a larger count is damage, not a long chain.
    if (first.sectionCount > m_packageLen / kHeaderSize)
        return ChainFault::SectionInfo;
    rest.clear();
    uint32_t next = first.nextpos;
    for (uint32_t i = 0; i < first.sectionCount; ++i) {
        Section section{next, {}};
        if (next == 0 || next >= m_packageLen || !readAt(next, &section.header, sizeof section.header))
            return ChainFault::SectionInfo;
        const FILE_HEADER& h = section.header;
        // A section may leave its hash at 0; any other value must match the file it is chained to.
        if (h.hashCode != 0 && h.hashCode != first.hashCode)
            return ChainFault::SectionHash;
        if (h.pos <= info.offset || h.pos >= m_packageLen || next <= info.offset || h.length == 0 ||
            uint64_t{next} + kHeaderSize + h.length > m_packageLen)
            return ChainFault::SectionPosOrLen;
        rest.push_back(section);
        next = h.nextpos;
    }
    // A chain that loops lists the same offset twice, and the equal spans show up here as an
    // overlap. The limit on sectionCount above keeps such a loop from running on for long.
    return sectionsOverlap(info.offset, firstSpan, rest) ? ChainFault::SectionPosOrLen : ChainFault::None;
}

CAssetsFile::ChainFault CAssetsFile::getSections(const FILE_INFO& info, std::vector<FILE_HEADER>& sections)
{
    std::lock_guard lock(m_mutex);
    FILE_HEADER first;
    std::vector<Section> rest;
    const ChainFault fault = loadChain(info, first, rest);
    sections.clear();
    // With a fault the list stays empty, so callers never get half a chain. Otherwise the first
    // header comes first and the rest follow in chain order.
    if (fault == ChainFault::None) {
        sections.push_back(first);
        for (const Section& section : rest)
            sections.push_back(section.header);
    }
    return fault;
}

bool CAssetsFile::update(const FILE_INFO& info, const FILE_HEADER& header, const unsigned char* data)
{
    std::lock_guard lock(m_mutex);
    const char* key = info.key.c_str();
    Rewrite job{info, {}, {}, header, data};
    // Nothing has been written at this point, so each of these faults leaves the pack as it was.
    switch (loadChain(info, job.first, job.rest)) {
    case ChainFault::None: break;
    case ChainFault::TagMismatch: engine::logWarning("<CAssetsFile update> tag n/a"); return false;
    case ChainFault::ReadFailed: engine::logWarning("<CAssetsFile update>ERROR read failed:%s", key); return false;
    case ChainFault::HashMismatch: engine::logWarning("<CAssetsFile update>ERROR:%s ,hashCode n/a", key); return false;
    case ChainFault::SizeZero: engine::logWarning("<CAssetsFile update>ERROR:%s , size <= 0", key); return false;
    case ChainFault::SectionInfo: engine::logWarning("<CAssetsFile update>section info: %s ", key); return false;
    case ChainFault::SectionHash: engine::logWarning("<CAssetsFile update>section hashcode: %s ", key); return false;
    case ChainFault::SectionPosOrLen: engine::logWarning("<CAssetsFile update>section pos or len: %s ", key); return false;
    }
    // An empty file cannot be read back from a pack, so it is never stored.
    if (header.totalSize == 0) {
        engine::logWarning("<CAssetsFile update>ERROR:%s , size <= 0", key);
        return false;
    }
    const bool ok = rewriteGuarded(job);
    // This is needed after success and failure alike: a new section lengthens the pack, a rollback
    // may shorten it, and the stream may still buffer the old bytes.
    refreshLength();
    return ok;
}

// A rewrite overwrites the file's sections in place: the journal keeps them (and the pack's
// length, for a section added at the end) until the rewrite is durable, so a rewrite cut short
// is undone and the file reads as its old bytes.
bool CAssetsFile::rewriteGuarded(const Rewrite& job)
{
    const std::string folder = assets::folderOf(m_path);
    const std::string name = m_path.substr(folder.size());
    assets::PackJournal journal(folder);
    const FILE_HEADER& first = job.first;
    // This must be the same span that loadChain checked, so that the journal covers the first
    // section's data in full.
    const uint64_t firstSpan = first.sectionCount == 0 ? std::max(first.length, first.totalSize) : first.length;
    bool kept = journal.keepBytes(name, job.info.offset, kHeaderSize + firstSpan);
    for (const Section& section : job.rest)
        kept = kept && journal.keepBytes(name, section.at, kHeaderSize + section.header.length);
    // The journal has to be under way before the first byte is overwritten; if it cannot be, the
    // update is given up with the pack untouched.
    if (!kept || !journal.begin()) {
        engine::logError("<CAssetsFile update>cannot keep the old sections of %s", job.info.key.c_str());
        return false;
    }
    // commit is reached only after a complete rewrite, and if it fails the old bytes are restored
    // as well.
    if (rewrite(job) && journal.commit())
        return true;
    journal.rollBack();
    return false;
}

bool CAssetsFile::rewrite(const Rewrite& job)
{
    // The choice depends on how far the old sections reach. With 60 bytes in the first section and
    // 100 in total, new content of 50 bytes stays in the first section, 80 bytes use the chain and
    // 130 need a new section.
    if (job.newSize() <= job.first.length)
        return rewriteInFirstSection(job);
    if (job.newSize() <= job.first.totalSize)
        return rewriteInChain(job);
    return rewriteWithNewSection(job);
}

bool CAssetsFile::rewriteInFirstSection(const Rewrite& job)
{
    const uint64_t at = job.info.offset;
    const uint32_t size = job.newSize();
    // The caller's header replaces the old one except for pos and tag, so it must describe a
    // single section: with a sectionCount above 0, readers would follow nextpos to sections that
    // are cleared below.
    if (!writeHeaderAt(at, job.header) || !writeAt(at + kHeaderSize, job.data, size))
        return false;
    if (job.first.length > size && !zeroAt(at + kHeaderSize + size, job.first.length - size))
        return false;
    for (const Section& section : job.rest) {
        // Clearing the header along with the data leaves length 0, which both readers and
        // loadChain refuse as a section. The pack itself does not get shorter.
        if (!zeroAt(section.at, kHeaderSize + section.header.length))
            return false;
    }
    return true;
}

bool CAssetsFile::rewriteInChain(const Rewrite& job)
{
    const uint32_t size = job.newSize();
    const uint32_t firstLength = job.first.length;
    // The chain must hold the new content, or the rewrite would stop half way.
    uint64_t capacity = firstLength;
    for (const Section& section : job.rest)
        capacity += section.header.length;
    if (capacity < size) {
        engine::logWarning("<CAssetsFile update>section pos or len: %s ", job.info.key.c_str());
        return false;
    }
    FILE_HEADER first = job.first;
    first.hashCode = job.header.hashCode;
    first.sectionKind = 0;
    first.totalSize = size;
    const uint64_t at = job.info.offset;
    if (firstLength > 0 && !writeAt(at + kHeaderSize, job.data, firstLength))
        return false;
    uint32_t placed = firstLength;
    size_t used = 0;
    while (used < job.rest.size()) {
        const Section& section = job.rest[used++];
        const uint32_t remaining = size - placed;
        // For example, with sections of 60, 30 and 40 bytes and 80 new ones, the first takes 60
        // and the second 20. The second has its last 10 bytes cleared and becomes the end of the
        // chain, sectionCount becomes 1 and the third section is cleared.
        const uint32_t take = std::min(section.header.length, remaining);
        if (take > 0 && !writeAt(section.at + kHeaderSize, job.data + placed, take))
            return false;
        placed += take;
        // A section that was filled with content still left over keeps its header, as its length
        // and link stay right.
        if (take < remaining)
            continue;
        if (section.header.length > take && !zeroAt(section.at + kHeaderSize + take, section.header.length - take))
            return false;
        FILE_HEADER last = section.header;
        last.length = last.totalSize = take;
        // The link is cut because the sections behind this one are about to be cleared.
        last.nextpos = 0;
        if (!writeHeaderAt(section.at, last))
            return false;
        break;
    }
    first.sectionCount = static_cast<uint32_t>(used);
    if (!writeHeaderAt(at, first))
        return false;
    for (size_t i = used; i < job.rest.size(); ++i) {
        if (!zeroAt(job.rest[i].at, kHeaderSize + job.rest[i].header.length))
            return false;
    }
    return true;
}

bool CAssetsFile::rewriteWithNewSection(const Rewrite& job)
{
    const uint32_t size = job.newSize();
    const uint32_t firstLength = job.first.length;
    // Each existing section is filled whole and the rest goes to a new one at the end; a chain
    // that already holds everything contradicts its own total and is left untouched.
    uint64_t placedBefore = firstLength;
    for (const Section& section : job.rest) {
        // Passing this test means placedBefore stays below size after the addition, so the
        // subtraction never wraps and at least one byte is left for the new section.
        if (section.header.length >= size - placedBefore) {
            engine::logError("<CAssetsFile update>DEBUG ERROR 2");
            return false;
        }
        placedBefore += section.header.length;
    }
    const uint64_t end = m_packageLen;
    if (end + kHeaderSize + (size - placedBefore) > kMaxPackLength) {
        engine::logError("<CAssetsFile>write error!");
        return false;
    }
    FILE_HEADER first = job.first;
    first.hashCode = job.first.hashCode != 0 ? job.first.hashCode : job.header.hashCode;
    first.sectionKind = 0;
    first.totalSize = size;
    first.sectionCount = job.first.sectionCount + 1;
    // The new section goes at the end of the chain: the first header links to it only when there
    // are no other sections, otherwise the last of them does, in the loop below.
    first.nextpos = job.rest.empty() ? static_cast<uint32_t>(end) : job.first.nextpos;
    const uint64_t at = job.info.offset;
    // From here on the chain counts a section that is not written yet, so a failure before the end
    // can be undone only through the journal.
    if (!writeHeaderAt(at, first) || (firstLength > 0 && !writeAt(at + kHeaderSize, job.data, firstLength)))
        return false;
    uint32_t placed = firstLength;
    for (size_t i = 0; i < job.rest.size(); ++i) {
        const Section& section = job.rest[i];
        if (i + 1 == job.rest.size()) {
            FILE_HEADER last = section.header;
            last.nextpos = static_cast<uint32_t>(end);
            if (!writeHeaderAt(section.at, last))
                return false;
        }
        // writeAt treats an empty write as an error, hence the test on length.
        if (section.header.length > 0 && !writeAt(section.at + kHeaderSize, job.data + placed, section.header.length))
            return false;
        placed += section.header.length;
    }
    FILE_HEADER added;
    added.sectionKind = 1;
    // loadChain accepts only 0 or the first header's hash in a further section, so the caller's
    // header must carry the hash of the file being updated.
    added.hashCode = job.header.hashCode;
    // What the old sections could not take goes here: 130 bytes over sections of 60 and 30 leave
    // 40.
    added.length = added.totalSize = size - placed;
    return writeHeaderAt(end, added) && writeAt(end + kHeaderSize, job.data + placed, added.length);
}
