/*
 * Turns the bytes of index files into tables, builds the same layouts in a CDataWriteBuff, and
 * moves whole files or single records to and from disk. The binary parsers walk their block
 * through one reader and compare a stored length with the bytes left before taking text. Damaged
 * records, update checksums and sub-pack entries are reported to the caller, while the size list,
 * tag list and digests just end at a short tail. Nothing is remembered between calls: the end
 * offset found by parseRecords has to be handed to appendRecordToFile.
 */
#include "GameRes/AssetsIndex.h"

#include "GameRes/PackFileIO.h"

#include "FrameWork/FW_Util/DataReadBuff.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace assets {

namespace {

// Lets every early return close the file. unique_ptr skips its deleter for a null pointer, so a
// failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

CDataReadBuff readerOf(const uint8_t* data, size_t size)
{
    // Index files are far below 4 GiB; a larger block is read only as far as 32 bits reach.
    return CDataReadBuff(data, static_cast<unsigned>(std::min<size_t>(size, UINT32_MAX)));
}

// An existing regular file opened for update through the file layer, whose length is returned.
FileDescriptor openForAppend(const std::string& path, uint64_t& length)
{
    // Without O_CREAT a missing file is a failure, so appending never starts a new index file.
    FileDescriptor fd(packFileIO().open(path, O_RDWR, 0));
    struct stat status {};
    if (!fd || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return FileDescriptor();
    length = static_cast<uint64_t>(status.st_size);
    return fd;
}

// Hashing the key here keeps the header consistent with the check in parseRecords, which rejects a
// record whose hash and key disagree.
SIMPLE_HEADER recordHeader(uint64_t offset, uint32_t tag, uint32_t pos, const std::string& key)
{
    return SIMPLE_HEADER{static_cast<uint32_t>(offset), tag, pos, hashCode(key), static_cast<uint32_t>(key.size())};
}

} // namespace

// Three digits are a minimum width: 7 gives pack_assets_007.bin and 1000 gives
// pack_assets_1000.bin. The longest int still fits the 32 bytes.
std::string packFileName(int tag)
{
    char name[32];
    std::snprintf(name, sizeof name, "pack_assets_%03d.bin", tag);
    return name;
}

std::optional<Bytes> readWholeFile(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // An empty file yields an empty block, which callers can tell from the nullopt of a failure. A
    // file that shrinks after fstat gives a short read and counts as a failure.
    Bytes bytes(static_cast<size_t>(status.st_size));
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::nullopt;
    return bytes;
}

bool appendToFile(const std::string& path, const void* data, size_t size)
{
    uint64_t length = 0;
    const FileDescriptor fd = openForAppend(path, length);
    return fd && writeFully(fd.get(), length, data, size);
}

bool appendRecordToFile(const std::string& path, uint64_t at, uint32_t tag, uint32_t pos, const std::string& key)
{
    uint64_t length = 0;
    const FileDescriptor fd = openForAppend(path, length);
    // With whole records ending at 100, a file of 110 bytes is cut back to 100 first, or leftovers
    // could follow a shorter new record and be parsed as one. A file of 90 bytes is refused, since
    // writing at 100 would leave a gap.
    if (!fd || length < at || (length > at && !packFileIO().truncate(fd.get(), at)))
        return false;
    const SIMPLE_HEADER header = recordHeader(at, tag, pos, key);
    std::string record(reinterpret_cast<const char*>(&header), sizeof header);
    record += key;
    return writeFully(fd.get(), at, record.data(), record.size());
}

bool parseRecords(const uint8_t* data, size_t size, FileTable& table, size_t* whole)
{
    CDataReadBuff in = readerOf(data, size);
    if (whole)
        *whole = 0;
    while (in.GetRemainSize() > sizeof(SIMPLE_HEADER)) {
        SIMPLE_HEADER header;
        in.Read(&header, sizeof header, 1);
        // The length is checked before the key is built, because GetRemainPtr is read for that
        // many bytes.
        if (header.nameLength > kMaxRecordKeyLength || header.nameLength > in.GetRemainSize())
            return false;
        std::string key(reinterpret_cast<const char*>(in.GetRemainPtr()), header.nameLength);
        in.Seek(header.nameLength, 1);
        if (hashCode(key) != header.hashCode)
            return false;
        // The end is moved only after a record is accepted, so on a false return `whole` still
        // marks the last good one. A first record with a 2-byte key sets it to 22.
        table.insert_or_assign(header.hashCode, FILE_INFO{header.hashCode, header.pos, header.tag, std::move(key)});
        if (whole)
            *whole = in.GetPos();
    }
    return true;
}

std::optional<std::vector<UpdateMd5>> parseUpdateMd5(const uint8_t* data, size_t size)
{
    std::vector<UpdateMd5> records;
    CDataReadBuff in = readerOf(data, size);
    while (in.GetRemainSize() >= 8) {
        UpdateMd5 record;
        uint32_t length = 0;
        in.PopValue(record.hashCode);
        in.PopValue(length);
        // The 8 bytes checked by the loop cover only hash and length; the text needs its own
        // check. One bad record discards those already read, unlike parseRecords, which keeps
        // them.
        if (length > kMaxUpdateMd5Length || length > in.GetRemainSize())
            return std::nullopt;
        record.md5.assign(reinterpret_cast<const char*>(in.GetRemainPtr()), length);
        in.Seek(length, 1);
        records.push_back(std::move(record));
    }
    return records;
}

// "a.lua*12#b.lua*7" gives a.lua with 12 and b.lua with 7: the last record may lack its '#'. The
// name ends at the first '*'.
std::vector<FileListRecord> parseFileList(const std::string& list)
{
    std::vector<FileListRecord> records;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('#', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string record = list.substr(start, end - start);
        start = end + 1;
        const size_t star = record.find('*');
        if (star == std::string::npos)
            continue;
        FileListRecord entry{record.substr(0, star)};
        // from_chars leaves its target untouched on failure, so a size that is missing, not a
        // number or too large for 64 bits stays 0.
        std::from_chars(record.data() + star + 1, record.data() + record.size(), entry.size);
        records.push_back(std::move(entry));
    }
    return records;
}

SizeList parseSizeList(const uint8_t* data, size_t size)
{
    SizeList list;
    CDataReadBuff in = readerOf(data, size);
    while (in.GetRemainSize() >= 8) {
        SIZE_INFO entry;
        // Taken before the two reads move the position, so it points at the entry itself: 0, 8, 16
        // and so on. For a repeated hash the last entry wins, offset included.
        entry.offset = in.GetPos();
        in.PopValue(entry.hashCode);
        in.PopValue(entry.size);
        list.insert_or_assign(entry.hashCode, entry);
    }
    return list;
}

TagList parseTagList(const uint8_t* data, size_t size)
{
    TagList tags;
    CDataReadBuff in = readerOf(data, size);
    in.PopValue(tags.maxTag);
    while (in.GetRemainSize() >= 4) {
        int tag = 0;
        in.PopValue(tag);
        tags.present.push_back(tag);
    }
    return tags;
}

bool parseSubPackTable(const uint8_t* data, size_t size, SubPackTable& table)
{
    CDataReadBuff in = readerOf(data, size);
    const auto takeText = [&in](std::string& text) {
        int32_t length = 0;
        // The sign is tested before the cast; as unsigned, -1 would become a huge length.
        if (!in.Read(&length, sizeof length, 1) || length < 0 || unsigned(length) > in.GetRemainSize())
            return false;
        text.assign(reinterpret_cast<const char*>(in.GetRemainPtr()), unsigned(length));
        in.Seek(length, 1);
        return true;
    };
    while (in.GetRemainSize() > 0) {
        ASSETS_TAG_INFO info;
        if (!takeText(info.fragment) || !takeText(info.substitute) || !in.Read(&info.tag, sizeof info.tag, 1))
            return false;
        // The key is a separate copy because info, which holds the same text, is moved into the
        // table by the next call.
        std::string fragment = info.fragment;
        table.insert_or_assign(std::move(fragment), std::move(info));
    }
    return true;
}

// The data holds no pack numbers; position alone assigns a digest. Pack 2 is at byte 0, pack 3 at
// 32, pack 4 at 64, and a partial last digest is left out.
std::map<int, std::string> parseSubPackMd5(const uint8_t* data, size_t size, int maxTag)
{
    std::map<int, std::string> digests;
    CDataReadBuff in = readerOf(data, size);
    for (int tag = 2; tag <= maxTag && in.GetRemainSize() >= kPackMd5Length; ++tag) {
        digests.emplace(tag, std::string(reinterpret_cast<const char*>(in.GetRemainPtr()), kPackMd5Length));
        in.Seek(kPackMd5Length, 1);
    }
    return digests;
}

void appendRecord(CDataWriteBuff& out, uint32_t tag, uint32_t pos, const std::string& key)
{
    // The buffer's length so far becomes the record's offset, so the buffer must start empty and
    // hold only records. After one record with a 10-byte key, the next gets offset 30.
    out.WriteValue(recordHeader(static_cast<uint64_t>(out.GetLength()), tag, pos, key));
    out.Write(key.data(), 1, static_cast<unsigned>(key.size()));
}

void appendSizeEntry(CDataWriteBuff& out, uint32_t hashCode, uint32_t size)
{
    out.WriteValue(hashCode);
    out.WriteValue(size);
}

void appendSubPackEntry(CDataWriteBuff& out, const ASSETS_TAG_INFO& info)
{
    out.WriteString(info.fragment);
    out.WriteString(info.substitute);
    out.WriteValue(int32_t{info.tag});
}

// The text must stay within kMaxUpdateMd5Length, or parseUpdateMd5 refuses the whole file.
void appendUpdateMd5(CDataWriteBuff& out, uint32_t hashCode, const std::string& md5)
{
    out.WriteValue(hashCode);
    out.WriteString(md5);
}

// The highest number goes first, because parseTagList takes the first value as maxTag and the rest
// as present packs.
Bytes encodeTagList(const TagList& tags)
{
    CDataWriteBuff out;
    out.WriteValue(int32_t{tags.maxTag});
    for (int tag : tags.present)
        out.WriteValue(int32_t{tag});
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
}

Bytes encodeSubPackTable(const SubPackTable& table)
{
    CDataWriteBuff out;
    // Only the values are written, so each info.fragment must equal its map key, which parsing
    // rebuilds from it. The map's order makes equal tables encode to equal bytes.
    for (const auto& entry : table)
        appendSubPackEntry(out, entry.second);
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
}

} // namespace assets
