/*
 * Checks the map generator from its JSON description to the files it writes. One test feeds it
 * faulty descriptions and looks for the message; the other generates a small map, then reads the
 * pictures and the block file back with the engine's own readers and compares single pixels and
 * cells with the description.
 */
#include "tools/mapgen/MapGen.h"

#include "FrameWork/FW_GameScene/MapBlockFile.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Rectangles are column, row, width and height in cells of 32 pixels. The water's 8 by 8 cells
// fill the left piece of 256 pixels exactly.
const char* const kDescription = R"({
  // two pieces across, one down
  "mapId": 3, "resId": 9, "pieces": [[2, 1]], "seed": 5,
  "water": [[0, 0, 8, 8]], "walls": [[8, 0, 1, 8]], "grass": [[10, 0, 2, 2]], "gates": [[12, 4, 2, 2]],
  "roads": [[300, 100], [480, 100]]
})";

} // namespace

TEST(MapGen, DescriptionFaultsAreNamed)
{
    struct Case {
        const char* json;
        const char* error;
    };
    // The pieces are wrong at both ends, none and too many, and a fault inside a list is named
    // with its index.
    const Case cases[] = {
        {"[]", "not a JSON object"},
        {R"({"pieces": [[0, 4]]})", "pieces"},
        {R"({"pieces": [[1000, 4]]})", "pieces"},
        {R"({"pieces": [[2, 2]], "water": [[1, 2, 3]]})", "water[0]: expected 4 whole numbers"},
        {R"({"pieces": [[2, 2]], "mapId": 0})", "mapId and resId"},
        {R"({"seed": "x"})", "seed: expected a whole number"},
    };
    for (const Case& c : cases) {
        mapgen::MapDescription map;
        std::string error;
        EXPECT_FALSE(mapgen::parseDescription(c.json, map, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(MapGen, PiecesAndBlockFileMatchTheDescription)
{
    mapgen::MapDescription map;
    std::string error;
    ASSERT_TRUE(mapgen::parseDescription(kDescription, map, error)) << error;
    testsupport::TempDir dir;
    ASSERT_TRUE(mapgen::generatePieceMap(map, dir.str() + "assets", error)) << error;

    // The folder is named after resId (9), the block file in it after mapId (3).
    const std::filesystem::path folder = dir.file("assets/map/CUTMap/9");
    for (const char* name : {"pic0_0.jpg", "pic1_0.jpg"}) {
        engine::Image piece;
        ASSERT_TRUE(piece.initWithImageFile((folder / name).string())) << name;
        EXPECT_EQ(piece.getWidth(), 256);
        EXPECT_EQ(piece.getHeight(), 256);
    }
    engine::Image water;
    ASSERT_TRUE(water.initWithImageFile((folder / "pic0_0.jpg").string()));
    const size_t pixelBytes = water.getData().size() / (256 * 256);
    // Pixel (100, 100) lies in cell (3, 3), inside the water.
    const uint8_t* p = water.getData().data() + (size_t(100) * 256 + 100) * pixelBytes;
    EXPECT_GT(p[2], p[0] + 60) << "water is blue";

    const std::string bytes = testsupport::readWholeFile(folder / "3_block.bin");
    MapBlockData block;
    ASSERT_EQ(readMapBlockFile(bytes.data(), unsigned(bytes.size()), block), DataFileResult::Complete);
    EXPECT_EQ(block.width, 512);
    EXPECT_EQ(block.height, 256);
    EXPECT_EQ(block.cols, 16);
    EXPECT_EQ(block.rows, 8);
    // The grid is stored row by row, 16 cells each: cell (13, 5) is at 5 * 16 + 13 = 93.
    auto at = [&](int col, int row) { return block.grid[size_t(row) * 16 + size_t(col)]; };
    EXPECT_EQ(at(3, 3), 1) << "water";
    EXPECT_EQ(at(8, 7), 1) << "wall";
    // The wall is one cell wide, so column 9 is free again.
    EXPECT_EQ(at(9, 0), 0);
    EXPECT_EQ(at(11, 1), 2) << "tall grass";
    EXPECT_EQ(at(13, 5), 100) << "the first gate is dynamic block 0";
    ASSERT_EQ(block.dynamicBlocks.size(), 1u);
    EXPECT_EQ(block.dynamicBlocks[0].index, 0);
    EXPECT_EQ(block.roads.size(), 2u);
}
