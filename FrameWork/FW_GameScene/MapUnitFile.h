#pragma once
// The map editor's unit file: for every map its units (NPCs, jump, entry and revival points), its
// jump links to other maps and the jumps that lead into it. Read by the game and the data tool.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// One unit, also the 24-byte record of the file (map pixels).
struct UnitInfo {
    int32_t id = 0;
    int32_t mapId = 0;
    int32_t type = 0;
    int32_t dir = 0;
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const UnitInfo&) const = default;
};
static_assert(sizeof(UnitInfo) == 24, "UnitInfo is stored as 24 raw bytes");

// One jump link, also the 16-byte record of the file; the last two values are kept as they come.
struct JumpLinkInfo {
    int32_t jumpId = 0;
    int32_t targetMapId = 0;
    int32_t extra1 = 0;
    int32_t extra2 = 0;

    bool operator==(const JumpLinkInfo&) const = default;
};
static_assert(sizeof(JumpLinkInfo) == 16, "JumpLinkInfo is stored as 16 raw bytes");

struct MapData {
    int32_t mapId = 0;
    int32_t resId = 0;
    std::vector<UnitInfo> units;
    std::map<int32_t, JumpLinkInfo> jumpLinks; // by jump id
    std::set<int32_t> incomingJumps;
};

struct MapUnitFile {
    static constexpr const char* kTag = "UnitInfo";
    static constexpr int kJumpLinkVersion = 1;
    static constexpr int kIncomingVersion = 2;
    static constexpr int kNewestVersion = kIncomingVersion;

    bool hasTag = false;
    int version = 0;
    // In file order; a map id met a second time is left out (the first record holds).
    std::vector<MapData> maps;
};

// Reads the map records up to the end of the data; a record cut short, or one whose counts run
// past the data, ends the reading and the complete records before it are kept.
DataFileResult readMapUnitFile(const void* data, unsigned size, MapUnitFile& file);
// Writes the layout file.hasTag and file.version name (untagged means version 0).
CDataWriteBuff writeMapUnitFile(const MapUnitFile& file);
