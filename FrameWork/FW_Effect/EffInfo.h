#pragma once
// The display defaults of one effect's art (registration point, frame rate, art scale and
// direction type) and the file "assets/data/eff_info.bin" that holds them for every effect.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <cstdint>
#include <map>

// Also the on-disk record: six int32 in this order (older files stop after fps or scale; the
// fields they lack read as 0).
struct EffInfo {
    int32_t id = 0;
    int32_t spotX = 0;
    int32_t spotY = 0;
    int32_t fps = 0;
    // Percent of full size the art was drawn at; 0 counts as 80.
    int32_t scale = 0;
    int32_t dirType = 0;
};
static_assert(sizeof(EffInfo) == 24);

// The table by effect resource identifier, ascending.
using EffInfoTable = std::map<int64_t, EffInfo>;

namespace effinfo {

inline constexpr const char* kFileTag = "EffInfo";
inline constexpr const char* kFilePath = "assets/data/eff_info.bin";
inline constexpr int kNewestVersion = 3;

// What an effect without an entry uses.
inline constexpr int kDefaultSpotX = 240;
inline constexpr int kDefaultSpotY = 325;
inline constexpr int kDefaultFps = 10;
inline constexpr int kDefaultScalePercent = 80;

// Replaces the table by the file's records (each replacing the entry of its identifier); the
// table stays empty for another kind of file.
DataFileResult readTable(const void* data, unsigned size, EffInfoTable& table);
// The whole file at the newest version, records in ascending identifier order.
CDataWriteBuff writeTable(const EffInfoTable& table);

} // namespace effinfo
