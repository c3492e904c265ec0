/*
 * Checks the readers and writers of map block files and tile map extra files, on intact and on
 * damaged bytes. Intact files come from filling a structure, writing it and reading it back;
 * damaged ones are put together word by word. The block reader keeps the whole records it can find
 * and reports Truncated, whereas the extra file reader gives out no layer counts unless the file
 * is complete.
 */
#include "FrameWork/FW_GameScene/MapBlockFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Little-endian words and strings, to build damaged files by hand.
class Bytes {
public:
    Bytes& i(int32_t v)
    {
        // Appends the four bytes as they lie in memory, which is little-endian order only on a
        // little-endian machine.
        _b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& s(const std::string& text)
    {
        // A string is its length followed by its characters, without a terminating zero.
        i(int32_t(text.size()));
        _b += text;
        return *this;
    }
    const std::string& str() const { return _b; }

private:
    std::string _b;
};

DataFileResult read(const std::string& bytes, MapBlockData& out)
{
    return readMapBlockFile(bytes.data(), unsigned(bytes.size()), out);
}

DYBLOCK_EFF_INFO effect(int id)
{
    DYBLOCK_EFF_INFO e;
    e.effId = id;
    // The position is derived from the id, so that swapped effects or swapped coordinates show up:
    // effect 2 lies at (20, 40).
    e.x = 10 * id;
    e.y = 20 * id;
    e.playMode = 2;
    e.scaleX = 150;
    e.scaleY = 50;
    e.rotation = 45;
    e.frameRate = 12;
    return e;
}

MapBlockData sample(int version, bool tagged)
{
    MapBlockData d;
    d.hasTag = tagged;
    // An untagged file has no place for a version, so the expected value is 0 whatever the caller
    // passes.
    d.version = tagged ? version : 0;
    d.width = 96;
    d.height = 64;
    d.cols = 3;
    d.rows = 2;
    // The grid must hold cols * rows values, here 3 * 2 = 6, stored row by row.
    d.grid = {0, 1, 2, 105, 400, 0};
    d.roads = {{5, 6}, {70, 40}};
    d.dynamicBlocks = {{5, false, {effect(1), effect(2)}}};
    d.areas = {{3, 0, 0, 64, 32}};
    d.maskBlocks = {{0, false, {effect(9)}}};
    return d;
}

std::string bytesOf(const MapBlockData& d)
{
    const CDataWriteBuff out = writeMapBlockFile(d);
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetLength()));
}

} // namespace

TEST(MapBlockFile, TaggedVersion4RoundTripsEveryField)
{
    MapBlockData back;
    ASSERT_EQ(read(bytesOf(sample(4, true)), back), DataFileResult::Complete);
    EXPECT_TRUE(back.hasTag);
    EXPECT_EQ(back.version, 4);
    EXPECT_EQ(back.width, 96);
    EXPECT_EQ(back.height, 64);
    EXPECT_EQ(back.grid, (std::vector<int32_t>{0, 1, 2, 105, 400, 0}));
    ASSERT_EQ(back.roads.size(), 2u);
    EXPECT_EQ(back.roads[1].x, 70);
    ASSERT_EQ(back.dynamicBlocks.size(), 1u);
    const DYBLOCK_EFF_INFO& e = back.dynamicBlocks[0].effects[1];
    EXPECT_EQ(back.dynamicBlocks[0].index, 5);
    EXPECT_EQ((std::vector<int>{e.effId, e.x, e.y, e.playMode, e.scaleX, e.scaleY, e.rotation, e.frameRate}),
              (std::vector<int>{2, 20, 40, 2, 150, 50, 45, 12}));
    // The sample never sets this field, so -1 is the state of an effect that has just been read.
    EXPECT_EQ(e.runningEff, -1);
    ASSERT_EQ(back.areas.size(), 1u);
    EXPECT_EQ(back.areas[0].width, 64);
    ASSERT_EQ(back.maskBlocks.size(), 1u);
    EXPECT_EQ(back.maskBlocks[0].effects[0].effId, 9);
}

TEST(MapBlockFile, UntaggedFileStartsWithTheWidthAndHasNoMaskBlocks)
{
    const std::string bytes = bytesOf(sample(0, false));
    int32_t first = 0;
    std::memcpy(&first, bytes.data(), 4);
    // Neither tag nor version comes before the width, which is how the first word can be 96.
    EXPECT_EQ(first, 96);
    MapBlockData back;
    ASSERT_EQ(read(bytes, back), DataFileResult::Complete);
    EXPECT_FALSE(back.hasTag);
    EXPECT_EQ(back.version, 0);
    EXPECT_EQ(back.height, 64);
    EXPECT_EQ(back.areas.size(), 1u);
    EXPECT_TRUE(back.maskBlocks.empty());
}

TEST(MapBlockFile, Version3IgnoresTrailingMaskData)
{
    MapBlockData v3 = sample(3, true);
    // What a version 4 writer would have added, behind a version 3 header.
    const std::string bytes = bytesOf(v3) + Bytes().i(1).i(7).i(0).str();
    MapBlockData back;
    read(bytes, back);
    EXPECT_EQ(back.version, 3);
    EXPECT_TRUE(back.maskBlocks.empty());
    EXPECT_EQ(back.areas.size(), 1u);
}

TEST(MapBlockFile, DamagedCountsReadOnlyWhatIsThere)
{
    struct Case {
        const char* what;
        std::string bytes;
        // Expected numbers of records that survive the damage; cols and rows must shrink along
        // with the grid.
        size_t grid, roads, blocks, areas;
        int cols, rows;
    };
    // Each case continues after the height with cols, rows and cells, then roads, dynamic blocks,
    // areas and mask blocks, each section led by its count.
    const Bytes head = Bytes().s("BlockInfo").i(4).i(64).i(64);
    // In the cut grid, 2 columns and 9 rows are announced but five words follow: two whole rows
    // make 4 cells and the fifth word is dropped. A negative road count is read as no roads and
    // reading goes on, so the area behind it is still found. A dynamic block whose effects are
    // incomplete is not kept at all.
    const Case cases[] = {
        {"grid larger than the data", Bytes(head).i(1000).i(1000).i(0).i(1).str(), 0, 0, 0, 0, 0, 0},
        {"grid rows cut short keep the whole rows", Bytes(head).i(2).i(9).i(1).i(1).i(0).i(0).i(1).str(), 4, 0, 0, 0,
         2, 2},
        {"negative grid size", Bytes(head).i(-2).i(4).i(0).i(0).i(0).str(), 0, 0, 0, 0, 0, 0},
        {"huge grid size", Bytes(head).i(0x7fffffff).i(0x7fffffff).str(), 0, 0, 0, 0, 0, 0},
        {"road count larger than the data", Bytes(head).i(1).i(1).i(0).i(1000000).i(3).i(4).str(), 1, 1, 0, 0, 1, 1},
        {"negative road count", Bytes(head).i(1).i(1).i(0).i(-5).i(0).i(1).i(7).i(0).i(0).i(1).i(1).i(0).str(), 1, 0, 0,
         1, 1, 1},
        {"effect count larger than the data", Bytes(head).i(1).i(1).i(0).i(0).i(1).i(5).i(999999).i(1).str(), 1, 0, 0, 0,
         1, 1},
        {"area count larger than the data", Bytes(head).i(1).i(1).i(0).i(0).i(0).i(50).i(1).i(2).i(3).i(4).i(5).str(), 1,
         0, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        MapBlockData back;
        // Even a count that is merely negative ends in Truncated, so the result alone does not
        // tell how much was read.
        EXPECT_EQ(read(c.bytes, back), DataFileResult::Truncated) << c.what;
        EXPECT_EQ(back.grid.size(), c.grid) << c.what;
        EXPECT_EQ(back.cols, c.cols) << c.what;
        EXPECT_EQ(back.rows, c.rows) << c.what;
        EXPECT_EQ(back.roads.size(), c.roads) << c.what;
        EXPECT_EQ(back.dynamicBlocks.size(), c.blocks) << c.what;
        EXPECT_EQ(back.areas.size(), c.areas) << c.what;
    }
}

TEST(MapBlockFile, EmptyBytesAreRejectedAndTheHeaderReadsAlone)
{
    MapBlockData back;
    EXPECT_EQ(read("", back), DataFileResult::Rejected);
    int w = -1, h = -1;
    const std::string bytes = bytesOf(sample(4, true));
    // The header ends after 25 bytes: 4 for the tag's length, 9 for "BlockInfo", then 4 each for
    // version, width and height. One byte less must fail and leave the outputs untouched.
    ASSERT_TRUE(readMapBlockHeader(bytes.data(), 25, w, h));
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    w = h = -1;
    EXPECT_FALSE(readMapBlockHeader(bytes.data(), 24, w, h));
    EXPECT_EQ(w, -1);
}

TEST(TileMapExtraFile, ReadsBothKindsAndRefusesUnusableFiles)
{
    TileMapExtraData data;
    // Kind 0 is followed by a text, kind 1 by a single word, so the size fields start at different
    // offsets.
    data.kind = 0;
    data.kindText = "layers";
    data.width = 3;
    data.height = 2;
    data.hiddenLayerCounts = {0, 1, 2, 3, 0, 1};
    const CDataWriteBuff out = writeTileMapExtraFile(data);
    const std::string bytes(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetLength()));
    TileMapExtraData back;
    ASSERT_EQ(readTileMapExtraFile(bytes.data(), unsigned(bytes.size()), back), DataFileResult::Complete);
    EXPECT_EQ(back.kindText, "layers");
    EXPECT_EQ(back.hiddenLayerCounts, data.hiddenLayerCounts);

    struct Case {
        const char* what;
        std::string bytes;
        DataFileResult result;
    };
    // After width and height comes one byte for each tile: 2 x 2 needs four, and three are too
    // few. A wrong tag, compared with regard to case, or a zero width is Rejected, while a size
    // beyond the data is Truncated.
    const Case cases[] = {
        {"kind 1 carries a word", Bytes().s("TileEx").i(1).i(77).i(1).i(1).str() + '\2', DataFileResult::Complete},
        {"another tag", Bytes().s("TileEX").i(1).i(0).i(1).i(1).str() + '\1', DataFileResult::Rejected},
        {"zero width", Bytes().s("TileEx").i(1).i(0).i(0).i(1).str(), DataFileResult::Rejected},
        {"fewer bytes than tiles", Bytes().s("TileEx").i(1).i(0).i(2).i(2).str() + "\1\1\1", DataFileResult::Truncated},
        {"huge size", Bytes().s("TileEx").i(1).i(0).i(0x7fffffff).i(0x7fffffff).str(), DataFileResult::Truncated},
    };
    for (const Case& c : cases) {
        TileMapExtraData got;
        EXPECT_EQ(readTileMapExtraFile(c.bytes.data(), unsigned(c.bytes.size()), got), c.result) << c.what;
        if (c.result != DataFileResult::Complete) {
            EXPECT_TRUE(got.hiddenLayerCounts.empty()) << c.what;
        }
    }
}
