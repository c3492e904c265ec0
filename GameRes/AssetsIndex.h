#pragma once
// Reading and writing the index files beside the packs: records, size list, tag list, sub-pack
// table and sub-pack checksums. Parsers never read past the bytes they are given.

#include "GameRes/AssetsFormat.h"

#include "FrameWork/FW_Util/DataWriteBuff.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A sub-pack entry: resources whose path holds the fragment live in pack tag; while that pack is
// missing the substitute fragment (when not empty) names a resource to show instead.
struct ASSETS_TAG_INFO {
    int tag = 0;
    std::string fragment;
    std::string substitute;
};

namespace assets {

using Bytes = std::vector<uint8_t>;
using FileTable = std::unordered_map<uint32_t, FILE_INFO>;
using SizeList = std::unordered_map<uint32_t, SIZE_INFO>;
// Ordered by fragment, in ascending byte order.
using SubPackTable = std::map<std::string, ASSETS_TAG_INFO>;

struct TagList {
    int maxTag = 0;
    std::vector<int> present; // in the order the packs were added
};

// "pack_assets_%03d.bin".
std::string packFileName(int tag);

// The whole file, or nothing when it is missing or cannot be read.
std::optional<Bytes> readWholeFile(const std::string& path);
// Appends the bytes; false when the file cannot be opened for update or the write fails.
bool appendToFile(const std::string& path, const void* data, size_t size);

// Writes one record into a record file right after its whole records, which end at `at` (a
// fragment a cut write left behind them goes); false when the file cannot be opened for update,
// is shorter than that or the write fails.
bool appendRecordToFile(const std::string& path, uint64_t at, uint32_t tag, uint32_t pos, const std::string& key);

// Records into the table, a later record of a hash replacing an earlier one. False (the table
// then holds what came before the fault) when a key is too long, cut short or has a wrong hash.
// A trailing fragment of a header's size or less is ignored; `whole` receives the bytes the
// whole records take.
bool parseRecords(const uint8_t* data, size_t size, FileTable& table, size_t* whole = nullptr);
// One entry per 8 bytes; a shorter trailing fragment is ignored.
SizeList parseSizeList(const uint8_t* data, size_t size);
TagList parseTagList(const uint8_t* data, size_t size);
// False when a record is cut short or has a negative length.
bool parseSubPackTable(const uint8_t* data, size_t size, SubPackTable& table);
// The 32-character digests of packs 2 up to maxTag, as far as the data holds them.
std::map<int, std::string> parseSubPackMd5(const uint8_t* data, size_t size, int maxTag);

// An update's expected MD5 of an installed file.
struct UpdateMd5 {
    uint32_t hashCode = 0;
    std::string md5;
};
constexpr uint32_t kMaxUpdateMd5Length = 63;
// The records of pack_update_md5.bin in file order; nothing when a record is damaged (a text
// longer than 63 characters or cut short). A trailing fragment shorter than 8 bytes is ignored.
std::optional<std::vector<UpdateMd5>> parseUpdateMd5(const uint8_t* data, size_t size);

// The application package's FileList.txt: "name*size#" records, every character up to the '#'
// belonging to one; records without '*' are dropped.
struct FileListRecord {
    std::string name;
    uint64_t size = 0;
};
std::vector<FileListRecord> parseFileList(const std::string& list);

// Writers: each appends one record in the layout its parser reads.
void appendRecord(CDataWriteBuff& out, uint32_t tag, uint32_t pos, const std::string& key);
void appendSizeEntry(CDataWriteBuff& out, uint32_t hashCode, uint32_t size);
void appendSubPackEntry(CDataWriteBuff& out, const ASSETS_TAG_INFO& info);
// An update checksum record: hash code, text length, lowercase hexadecimal MD5.
void appendUpdateMd5(CDataWriteBuff& out, uint32_t hashCode, const std::string& md5);
Bytes encodeTagList(const TagList& tags);
Bytes encodeSubPackTable(const SubPackTable& table);

} // namespace assets
