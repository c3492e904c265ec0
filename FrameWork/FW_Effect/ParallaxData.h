#pragma once
// Parallax backgrounds and their file "assets/data/parallax_info.bin": each background is a list
// of textured sprites, drawn in list order, each following the camera at its own rate.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ParallaxNodeData {
    int32_t id = 0;
    std::string name;
    // Relative to "assets/ParallaxRes/texture/".
    std::string texture;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    // Percent of the parallax node's movement the sprite follows.
    int32_t ratioX = 0;
    int32_t ratioY = 0;
    // Percent.
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t scale = 100;
};

struct ParallaxData {
    int32_t id = 0;
    std::string name;
    std::vector<ParallaxNodeData> sprites;
};

using ParallaxTable = std::map<int32_t, std::unique_ptr<ParallaxData>>;

namespace parallaxinfo {

inline constexpr const char* kFileTag = "ParallaxInfo";
inline constexpr const char* kFilePath = "assets/data/parallax_info.bin";
inline constexpr const char* kTextureFolder = "assets/ParallaxRes/texture/";
inline constexpr int kVersion = 1;

// Replaces the table by the file's backgrounds (a later one replacing an earlier one of the same
// id); empty for another kind of file. Counts beyond the data read what is there.
DataFileResult readTable(const void* data, unsigned size, ParallaxTable& table);
DataFileResult readTable(TaggedFileReader& file, ParallaxTable& table);
CDataWriteBuff writeTable(const ParallaxTable& table);

} // namespace parallaxinfo
