/*
 * Checks the map unit file by writing files in memory and reading them back, across the untagged
 * layout and tagged versions 0 to 2. Most tests start from the two linked maps of twoMaps, turn
 * them into bytes and then compare, extend or cut those bytes. The damaged-count test writes its
 * record by hand, since it needs counts that disagree with the data. The last test covers the cell
 * keys computed by CMapUnitMgr.
 */
#include "MapUnitData.h"

#include "FrameWork/FW_GameScene/CMapUnitMgr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using unitdata::bytesOf;
using unitdata::mapData;

// Two maps: the first with an NPC and a jump point leading to the second, which is entered by it.
MapUnitFile twoMaps(bool tagged, int version)
{
    MapUnitFile file;
    file.hasTag = tagged;
    file.version = version;
    MapData first = mapData(31, 5, {{3101, 31, 0, 2, 500, 300}, {601, 31, 6, 0, 900, 700}});
    MapData second = mapData(32, 6, {{3201, 32, 0, 8, 100, 100}});
    // Fields a layout cannot store stay empty, so what is read back can be compared with what was
    // written in every version.
    if (version >= MapUnitFile::kJumpLinkVersion)
        first.jumpLinks[601] = {601, 32, 7, -8};
    // 601 is the jump point of the first map; 44 belongs to no map here and must still survive the
    // round trip.
    if (version >= MapUnitFile::kIncomingVersion)
        second.incomingJumps = {601, 44};
    file.maps = {first, second};
    return file;
}

DataFileResult read(const std::string& bytes, MapUnitFile& file)
{
    return readMapUnitFile(bytes.data(), unsigned(bytes.size()), file);
}

} // namespace

TEST(MapUnitFile, EveryLayoutReadsBackWhatWasWritten)
{
    struct Case {
        bool tagged;
        int version;
    };
    for (const Case c : {Case{false, 0}, Case{true, 0}, Case{true, 1}, Case{true, 2}}) {
        SCOPED_TRACE(std::to_string(c.tagged) + " v" + std::to_string(c.version));
        const MapUnitFile written = twoMaps(c.tagged, c.version);
        const std::string bytes = bytesOf(writeMapUnitFile(written));
        MapUnitFile back;
        ASSERT_EQ(read(bytes, back), DataFileResult::Complete);
        EXPECT_EQ(back.hasTag, c.tagged);
        EXPECT_EQ(back.version, c.version);
        ASSERT_EQ(back.maps.size(), 2u);
        EXPECT_EQ(back.maps[0].units, written.maps[0].units);
        EXPECT_EQ(back.maps[0].jumpLinks, written.maps[0].jumpLinks);
        EXPECT_EQ(back.maps[1].incomingJumps, written.maps[1].incomingJumps);
        // Writing the result again must give the same bytes, which also covers fields not compared
        // above, such as the map and resource ids.
        EXPECT_EQ(bytesOf(writeMapUnitFile(back)), bytes);
    }
}

TEST(MapUnitFile, TheUntaggedLayoutStartsWithTheFirstMapId)
{
    const std::string bytes = bytesOf(writeMapUnitFile(twoMaps(false, 0)));
    // Little-endian int32 values: map 31 (0x1f), resource 5, two units. The explicit length 12
    // keeps the string from ending at the first zero byte.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x1f\0\0\0\x05\0\0\0\x02\0\0\0", 12));
    // map id, resource id, count, two units of 24 bytes; then the second map with one unit
    EXPECT_EQ(bytes.size(), 2 * 12 + 3 * sizeof(UnitInfo));
}

TEST(MapUnitFile, AMapIdMetTwiceKeepsItsFirstRecord)
{
    MapUnitFile file = twoMaps(false, 0);
    // A third record for map 31, with resource 99 and no units; the read still counts as complete
    // but ignores it.
    file.maps.push_back(mapData(31, 99, {}));
    MapUnitFile back;
    const std::string bytes = bytesOf(writeMapUnitFile(file));
    ASSERT_EQ(read(bytes, back), DataFileResult::Complete);
    ASSERT_EQ(back.maps.size(), 2u);
    EXPECT_EQ(back.maps[0].resId, 5);
    EXPECT_EQ(back.maps[0].units.size(), 2u);
}

// Cut anywhere inside the second map record, the first map is still read in full.
TEST(MapUnitFile, AFileEndingInsideARecordKeepsTheCompleteRecordsBeforeIt)
{
    for (int version : {0, 2}) {
        const std::string bytes = bytesOf(writeMapUnitFile(twoMaps(version > 0, version)));
        MapUnitFile whole;
        ASSERT_EQ(read(bytes, whole), DataFileResult::Complete);
        // The size of a file holding just the first map marks where the second record begins.
        const std::string firstOnly =
            bytesOf(writeMapUnitFile([&] { MapUnitFile f = whole; f.maps.resize(1); return f; }()));
        // Cuts start one byte into the second record. Untagged, the first map takes 12 + 2 * 24 =
        // 60 bytes of 96, so the cuts run from 61 to 95.
        for (size_t cut = firstOnly.size() + 1; cut < bytes.size(); ++cut) {
            SCOPED_TRACE("version " + std::to_string(version) + ", cut at " + std::to_string(cut));
            MapUnitFile back;
            EXPECT_EQ(read(bytes.substr(0, cut), back), DataFileResult::Truncated);
            ASSERT_EQ(back.maps.size(), 1u);
            EXPECT_EQ(back.maps[0].units, whole.maps[0].units);
        }
    }
}

TEST(MapUnitFile, CountsLargerThanTheFileReadNothingPastIt)
{
    struct Case {
        const char* name;
        int32_t units, jumps;
        DataFileResult result;
    };
    // Each file really holds one unit and no jumps. Two units would need 48 bytes, but only the 24
    // of the one unit and the 4 of the jump count follow, so that file is truncated. Negative
    // counts are reported as damage, not as a short file.
    const Case cases[] = {
        {"huge unit count", 0x7fffffff, 0, DataFileResult::Truncated},
        {"one unit too many", 2, 0, DataFileResult::Truncated},
        {"huge jump count", 1, 0x10000000, DataFileResult::Truncated},
        {"negative unit count", -1, 0, DataFileResult::Damaged},
        {"negative jump count", 1, -5, DataFileResult::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataWriteBuff out;
        out.WriteString(MapUnitFile::kTag);
        out.WriteValue(int32_t(1));
        // Map id 7, resource id 8, then the unit count under test.
        for (int32_t v : {7, 8, c.units})
            out.WriteValue(v);
        out.WriteValue(UnitInfo{701, 7, 0, 2, 10, 20});
        out.WriteValue(c.jumps);
        MapUnitFile back;
        EXPECT_EQ(read(bytesOf(out), back), c.result);
        // A record that fails part way is dropped whole, including the unit that could be read.
        EXPECT_TRUE(back.maps.empty());
    }
}

TEST(MapUnitFile, NoDataIsNoFile)
{
    MapUnitFile back;
    // Empty input is rejected, not taken for a complete file with no maps.
    EXPECT_EQ(readMapUnitFile(nullptr, 0, back), DataFileResult::Rejected);
    EXPECT_TRUE(back.maps.empty());
}

TEST(MapUnitFile, CellKeysCountRowsInTenThousands)
{
    struct Case {
        int x, y, key;
    };
    // Cells are 256 units wide and the key is column + 10000 * row: (1000, 2600) is column 3, row
    // 10, so 100003.
    for (const Case c : {Case{500, 300, 10001}, Case{0, 0, 0}, Case{255, 255, 0}, Case{256, 0, 1}, Case{0, 256, 10000},
                         Case{1000, 2600, 100003},
                         // coordinates from a damaged file wrap like the stored int32 keys
                         Case{2147483647, 2147483647, -2004887313}})
        EXPECT_EQ(CMapUnitMgr::cellKey(c.x, c.y), c.key) << c.x << "," << c.y;
}
