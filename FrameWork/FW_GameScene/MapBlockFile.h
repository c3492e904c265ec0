#pragma once
// The block file of a map (walkability grid, road points, dynamic blocks, areas and mask blocks)
// and the extra file of a tile map ("_Ex.bin"): their records, reading and writing.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <cstdint>
#include <string>
#include <vector>

// One effect shown by a dynamic or mask block.
struct DYBLOCK_EFF_INFO {
    int32_t effId = 0;    // simple-effect resource id
    int32_t x = 0, y = 0; // map pixels
    int32_t rotation = 0; // degrees
    int32_t scaleX = 100, scaleY = 100; // percent
    int32_t playMode = 0; // 2 loops; every mode but 1 ends the effect when it finishes
    int32_t frameRate = 0; // 0: the effect's own
    int32_t runningEff = -1; // the running simple effect, -1 for none
    bool translucent = false;
};

// A dynamic block (blocks its cells while on) or a mask block (effects only).
struct DYBLOCK_STATE_INFO {
    int32_t index = 0;
    bool state = false;
    std::vector<DYBLOCK_EFF_INFO> effects;
};

// One area rectangle as the file stores it (map pixels).
struct MapAreaRecord {
    int32_t id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct MapRoadPoint {
    int32_t x = 0, y = 0;
};

// Everything a block file holds, in file order.
struct MapBlockData {
    static constexpr const char* kTag = "BlockInfo";
    // From this version on the file carries mask blocks.
    static constexpr int kMaskBlockVersion = 4;
    static constexpr int kNewestVersion = 4;

    bool hasTag = false; // untagged files are version 0
    int32_t version = 0;
    int32_t width = 0, height = 0; // map pixels
    int32_t cols = 0, rows = 0;    // grid size as stored
    std::vector<int32_t> grid;     // row-major; may hold fewer values than cols x rows when the file is short
    std::vector<MapRoadPoint> roads;
    std::vector<DYBLOCK_STATE_INFO> dynamicBlocks; // in file order, repeated indices included
    std::vector<MapAreaRecord> areas;
    std::vector<DYBLOCK_STATE_INFO> maskBlocks;
};

// Reads a whole block file. Counts larger than the data, and negative ones, read only what is
// there: nothing is read past the end and nothing is allocated beyond the file's size.
DataFileResult readMapBlockFile(const void* data, unsigned size, MapBlockData& out);
// Only the tag, version, width and height; false when the bytes do not hold them.
bool readMapBlockHeader(const void* data, unsigned size, int& width, int& height);
// The file as the map editor writes it: tagged unless the data says otherwise; mask blocks only
// from version 4 on.
CDataWriteBuff writeMapBlockFile(const MapBlockData& data);

// The effect record in file order: effect id, x, y, play mode, scale x, scale y, rotation, frame rate.
void readDyBlockEffect(CDataReadBuff& in, DYBLOCK_EFF_INFO& effect);
void writeDyBlockEffect(CDataWriteBuff& out, const DYBLOCK_EFF_INFO& effect);

// The extra file of a tile map: for every tile, how many of the lowest layers leave it out.
struct TileMapExtraData {
    static constexpr const char* kTag = "TileEx";
    int32_t kind = 1;     // 1: a 4-byte value follows, otherwise a string
    int32_t kindValue = 0; // unused by the game
    std::string kindText;  // unused by the game
    int32_t width = 0, height = 0; // tiles
    std::vector<uint8_t> hiddenLayerCounts; // row-major, width x height bytes
};

// Complete only for a usable file: the tag, a non-zero size and a byte for every tile.
DataFileResult readTileMapExtraFile(const void* data, unsigned size, TileMapExtraData& out);
CDataWriteBuff writeTileMapExtraFile(const TileMapExtraData& data);
