#pragma once
// The on-disk records of the asset packs and their index files, and the names of those files.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "pack files are little-endian and copied raw");

// The 32-byte header in front of every section of a pack.
struct FILE_HEADER {
    uint32_t pos = 0;          // offset of this header inside its pack
    uint32_t tag = 0;          // pack number
    uint32_t hashCode = 0;     // of the stored file (0 allowed in continuation sections)
    uint32_t sectionKind = 0;  // 0 first section, 1 continuation written by an update
    uint32_t sectionCount = 0; // continuation sections after the first (first section only)
    uint32_t nextpos = 0;      // offset of the next section's header, 0 for none
    uint32_t totalSize = 0;    // whole file (first section); own length in a continuation
    uint32_t length = 0;       // data bytes that follow this header
};
static_assert(sizeof(FILE_HEADER) == 32);

// The 20-byte head of a record in a record file; the key's bytes follow it.
struct SIMPLE_HEADER {
    uint32_t offset = 0;     // of this record inside the record file
    uint32_t tag = 0;        // pack number
    uint32_t pos = 0;        // offset of the file's first header in that pack
    uint32_t hashCode = 0;   // of the key
    uint32_t nameLength = 0; // key bytes that follow
};
static_assert(sizeof(SIMPLE_HEADER) == 20);

// What the index knows of one stored file.
struct FILE_INFO {
    uint32_t hashCode = 0;
    uint32_t offset = 0; // of the file's first header
    uint32_t tag = 0;    // pack number, 0 = none
    std::string key;
};

// One entry of the size list: the size a stored file is expected to have.
struct SIZE_INFO {
    enum State : int { Unchanged = 0, Rewrite = 1, Append = 2 };
    uint32_t hashCode = 0;
    uint32_t size = 0;
    uint32_t offset = 0; // of its record in the size list file
    State state = Unchanged;
};

namespace assets {

inline constexpr uint32_t kMaxRecordKeyLength = 510;
inline constexpr unsigned kPackMd5Length = 32;

inline constexpr const char* kRecordFile = "pack_record.bin";
inline constexpr const char* kSizeListFile = "pack_sizelist.bin";
inline constexpr const char* kTagListFile = "pack_taglist.bin";
inline constexpr const char* kSubPackFile = "pack_subpack.bin";
inline constexpr const char* kSubPackMd5File = "pack_subpackMd5.bin";
inline constexpr const char* kUpdatePackFile = "pack_update.bin";
inline constexpr const char* kUpdateRecordFile = "pack_update_record.bin";
inline constexpr const char* kUpdateMd5File = "pack_update_md5.bin";

// The 32-bit hash that names a key everywhere: FNV-1 from 0, ASCII letters folded to upper case,
// so keys that differ only in letter case name the same file.
constexpr uint32_t hashCode(std::string_view key)
{
    uint32_t hash = 0;
    for (char c : key) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 'a' && byte <= 'z')
            byte = static_cast<unsigned char>(byte - 'a' + 'A');
        hash = hash * 16777619u ^ byte;
    }
    return hash;
}

} // namespace assets
