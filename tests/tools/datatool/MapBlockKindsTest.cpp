/*
 * Checks datatool's two map file kinds, BlockInfo and TileEx, with the game's own readers as the
 * judge. JSON is built into bytes, read by the game, turned back into JSON and built again, and
 * the bytes must match. Faulty input is made by replacing one piece of a good JSON text, so the
 * message can be tied to that change.
 */
#include "DatatoolFixture.h"

#include "FrameWork/FW_GameScene/MapBlockFile.h"

#include <string>

namespace {

using DatatoolMapFiles = DatatoolFixture;

// Each grid row is one text with as many numbers as cols, here 3, and there are as many rows as
// rows says, here 2. The double space in the second row shows that extra spaces are accepted; the
// tool writes it back with single ones.
const char* const kBlockJson = R"({
  "kind": "BlockInfo", "version": 4, "width": 96, "height": 64, "cols": 3, "rows": 2,
  "grid": ["0 1 2", "105  400 0"],
  "roads": [[5, 6]],
  "dynamicBlocks": [{"index": 5, "effects": [[7, 96, 16, 2, 100, 100, 0, 12]]}],
  "areas": [[3, 0, 0, 64, 32]],
  "maskBlocks": [{"index": 0}]
})";

} // namespace

TEST_F(DatatoolMapFiles, BlockFileFromJsonIsWhatTheGameReads)
{
    const std::string bytes = toBinary(kBlockJson);
    MapBlockData block;
    ASSERT_EQ(readMapBlockFile(bytes.data(), unsigned(bytes.size()), block), DataFileResult::Complete);
    EXPECT_TRUE(block.hasTag);
    // The rows are stored one after another, so 105, first in the second row, is at index 1 * 3 +
    // 0 = 3.
    EXPECT_EQ(block.grid, (std::vector<int32_t>{0, 1, 2, 105, 400, 0}));
    ASSERT_EQ(block.dynamicBlocks.size(), 1u);
    EXPECT_EQ(block.dynamicBlocks[0].effects[0].frameRate, 12);
    EXPECT_EQ(block.maskBlocks.size(), 1u);

    const testsupport::ProgramResult back = datatool({"to-json", dir.file("out.bin").string()});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_NE(back.output.find("\"105 400 0\""), std::string::npos) << back.output;
    // This overwrites in.json and out.bin, so the comparison uses the bytes kept from the first
    // build.
    EXPECT_EQ(toBinary(back.output), bytes) << "the JSON form round-trips";
}

TEST_F(DatatoolMapFiles, UntaggedBlockFilesNeedTheirKindNamed)
{
    std::string json = kBlockJson;
    // The 12 is the length of the text "version": 4 with its quotes.
    json.replace(json.find("\"version\": 4"), 12, "\"tagged\": false");
    const std::string masks = "\"maskBlocks\": [{\"index\": 0}]";
    // Mask blocks need version 4 or later and an untagged file has no version, so they must be
    // emptied for the build to succeed.
    json.replace(json.find(masks), masks.size(), "\"maskBlocks\": []");
    const std::string bytes = toBinary(json);
    // 0x60 is the width 96, lowest byte first. With no tag in front of it nothing names the kind,
    // which is why the next call fails until --kind is given.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x60\0\0\0", 4)) << "starts with the width";
    EXPECT_NE(datatool({"to-json", dir.file("out.bin").string()}).exitCode, 0);
    const testsupport::ProgramResult named = datatool({"to-json", "--kind", "BlockInfo", dir.file("out.bin").string()});
    EXPECT_EQ(named.exitCode, 0) << named.output;
    EXPECT_NE(named.output.find("\"tagged\": false"), std::string::npos);
}

TEST_F(DatatoolMapFiles, FaultsNameTheirField)
{
    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"\"0 1 2\"", "\"0 1\"", "grid[0]: expected 3 whole numbers"},
        {"\"0 1 2\"", "\"0 1 2 3\"", "grid[0]: more than 3 numbers"},
        {"[5, 6]", "[5]", "roads[0]: expected 2 whole numbers"},
        {"\"version\": 4", "\"version\": 3", "maskBlocks: only files of version 4 or later"},
        {"\"rows\": 2", "\"rows\": 3", "grid: expected 3 rows"},
    };
    for (const Case& c : cases) {
        std::string json = kBlockJson;
        // The piece to replace must occur in kBlockJson: if find fails, replace throws
        // std::out_of_range. Keep the cases in step with that text.
        json.replace(json.find(c.from), c.from.size(), c.to);
        const testsupport::ProgramResult r = datatool({"to-bin", dir.write("bad.json", json), dir.file("bad.bin").string()});
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST_F(DatatoolMapFiles, TileMapExtraFileBothWays)
{
    const std::string bytes =
        toBinary(R"({"kind": "TileEx", "type": 1, "value": 0, "width": 3, "height": 2, "hidden": ["0 1 2", "3 0 1"]})");
    TileMapExtraData extra;
    ASSERT_EQ(readTileMapExtraFile(bytes.data(), unsigned(bytes.size()), extra), DataFileResult::Complete);
    EXPECT_EQ(extra.hiddenLayerCounts, (std::vector<uint8_t>{0, 1, 2, 3, 0, 1}));
    const testsupport::ProgramResult back = datatool({"to-json", dir.file("out.bin").string()});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(toBinary(back.output), bytes);

    // The width and height still promise 3 * 2 tiles, so losing a single byte must be enough for a
    // refusal.
    const testsupport::ProgramResult cut = datatool({"to-json", dir.write("cut.bin", bytes.substr(0, bytes.size() - 1))});
    EXPECT_EQ(cut.exitCode, 1) << "a file short of its tiles";
}
