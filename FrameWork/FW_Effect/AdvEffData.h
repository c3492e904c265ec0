#pragma once
// The compositions of advanced effects and their file "assets/data/adveff_info.bin": each node
// plays one simple effect for a while, its controls animate that effect's looks over the node's
// time.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Times in milliseconds, colours and alpha 0-255, scales in percent, rotations in degrees; a
// "max" field of 0 turns its randomness off.
struct AdvEffNodeBaseData {
    int32_t start = 0;
    int32_t duration = 0;
    int32_t effect = 0;
    int32_t loop = 0;
    // 0: the effect's display default.
    int32_t fps = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t spreadX = 0;
    int32_t spreadY = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t redMax = 0;
    int32_t greenMax = 0;
    int32_t blueMax = 0;
    int32_t alpha = 0;
    int32_t alphaMax = 0;
    int32_t scaleX = 0;
    // 0: the same as scaleX.
    int32_t scaleY = 0;
    int32_t scaleMax = 0;
    int32_t rotation = 0;
    int32_t rotationMax = 0;
};
static_assert(sizeof(AdvEffNodeBaseData) == 22 * sizeof(int32_t));

enum AdvEffCtrlType { AE_CTRL_MOVE = 1, AE_CTRL_TINT = 2, AE_CTRL_ALPHA = 3, AE_CTRL_SCALE = 4, AE_CTRL_ROTATE = 5 };

// One timed change of a node's looks. The parameters by type:
//   move   x, y, spread x, spread y
//   tint   red, green, blue, red max, green max, blue max
//   alpha  alpha, alpha max
//   scale  x, y (0: the same as x), max
//   rotate degrees, degrees max
struct AdvEffNodeCtrlData {
    // Percent of the node's duration.
    int32_t start = 0;
    int32_t end = 100;
    int32_t type = 0;
    std::array<int32_t, 8> params = {};
};
static_assert(sizeof(AdvEffNodeCtrlData) == 11 * sizeof(int32_t));

struct AdvEffNodeData {
    AdvEffNodeBaseData base;
    std::vector<AdvEffNodeCtrlData> ctrls;
};

// Shared: a running effect keeps its composition alive when the table is reloaded or edited.
struct AdvEffData : std::enable_shared_from_this<AdvEffData> {
    int32_t id = 0;
    std::string name;
    std::vector<AdvEffNodeData> nodes;
};

using AdvEffTable = std::map<int32_t, std::shared_ptr<AdvEffData>>;

namespace adveffinfo {

inline constexpr const char* kFileTag = "AdvEffInfo";
inline constexpr const char* kFilePath = "assets/data/adveff_info.bin";
inline constexpr int kVersion = 1;

// Replaces the table by the file's compositions (a later one replacing an earlier one of the same
// id); empty for another kind of file. Counts beyond the data read what is there.
DataFileResult readTable(const void* data, unsigned size, AdvEffTable& table);
DataFileResult readTable(TaggedFileReader& file, AdvEffTable& table);
CDataWriteBuff writeTable(const AdvEffTable& table);

} // namespace adveffinfo
