/*
 * Tests the unit manager's table of maps and units without showing a unit. Data is built in
 * memory, written in the unit file format and loaded from those bytes, after which queries, edits,
 * the error check and the repair work on it. loadFile picks the current map and builds the cell
 * index that haveNpc, free ids and applyUnitChange rely on, so those tests call it after load().
 * The check and the repair also compare the data with the shared resource links, which the fixture
 * records and removes again. Repair tests need a file on the search path, since the result is
 * written there and read back.
 */
#include "MapUnitData.h"

#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using unitdata::mapData;

// The unit manager's queries and editing on data in memory; the current map is chosen with
// loadFile, as the map does, and no unit is shown.
class MapUnitEdit : public testing::Test {
protected:
    // The managers and the file utilities live as long as the process, so links, units and search
    // paths would reach the next test. Resource 0 removes a link whatever it points to.
    void TearDown() override
    {
        for (int mapId : linked)
            CMapResLinkMgr::instance()->RemoveResLink(mapId, 0);
        CMapUnitMgr::destroyInstance();
        engine::FileUtils::destroyInstance();
    }
    // Turns the maps into file bytes and loads them. The tagged form uses the newest version,
    // which a test with jump links needs. A failed assertion here leaves this helper only and not
    // the calling test.
    void load(const std::vector<MapData>& maps, bool tagged = false)
    {
        MapUnitFile file;
        file.hasTag = tagged;
        file.version = tagged ? MapUnitFile::kNewestVersion : 0;
        file.maps = maps;
        const CDataWriteBuff bytes = writeMapUnitFile(file);
        ASSERT_EQ(units().loadAllUnitDataFromBytes(bytes.GetData(), unsigned(bytes.GetLength())),
                  DataFileResult::Complete);
    }
    void link(int mapId, int resId)
    {
        // AddResLink refuses a map that is already linked, so an older link is removed first.
        CMapResLinkMgr::instance()->RemoveResLink(mapId, 0);
        CMapResLinkMgr::instance()->AddResLink(mapId, resId, 1);
        linked.push_back(mapId);
    }
    static CMapUnitMgr& units() { return *CMapUnitMgr::getInstance(); }

    // Map ids linked by this test, for TearDown to remove from the shared link manager.
    std::vector<int> linked;
};

// Reduces units to their ids in list order, since several tests check the order as well as the
// content.
std::vector<int> idsOf(const std::vector<UnitInfo>& list)
{
    std::vector<int> ids;
    for (const UnitInfo& unit : list)
        ids.push_back(unit.id);
    return ids;
}

} // namespace

TEST_F(MapUnitEdit, AMapLoadedTwiceKeepsItsEarlierEntry)
{
    load({mapData(20, 3, {{2001, 20, 0, 2, 10, 10}})});
    // A second load adds to the first. Map 21 is new and goes in, while map 20 keeps resource 3
    // and its unit although this data says 9 and none.
    load({mapData(20, 9, {}), mapData(21, 4, {})});
    EXPECT_EQ(units().getDataNum(), 2);
    EXPECT_EQ(units().getResId(20), 3);
    EXPECT_EQ(units().getMapUnitNum(20), 1);
    int mapId = -1, resId = -1;
    units().getMapInfoByOrder(1, mapId, resId);
    EXPECT_EQ(mapId, 21);
    EXPECT_EQ(resId, 4);
    // An order past the end sets both outputs to 0.
    units().getMapInfoByOrder(2, mapId, resId);
    EXPECT_EQ(mapId, 0);
    EXPECT_EQ(resId, 0);
    EXPECT_EQ(units().getResId(99), 0);
    EXPECT_EQ(units().getMapUnitNum(99), 0);
}

TEST_F(MapUnitEdit, TheCurrentMapsUnitsAreIndexedByCell)
{
    load({mapData(20, 3, {{2001, 20, 0, 2, 500, 300}, {2002, 20, 0, 2, 510, 260}, {601, 20, 6, 0, 10, 10}}),
          mapData(21, 4, {{2101, 21, 0, 2, 10, 10}})});
    units().loadFile("", 20);
    ASSERT_EQ(units().cellIndex().size(), 2u);
    // The points (500, 300) and (510, 260) fall into one cell, and the unit at (10, 10) into
    // another, hence two cells for three units.
    EXPECT_EQ(idsOf(units().cellIndex().at(10001)), (std::vector<int>{2001, 2002}));
    EXPECT_TRUE(units().haveNpc(601)) << "any type counts";
    EXPECT_FALSE(units().haveNpc(2101)) << "another map's unit";
    units().loadFile("", 21);
    EXPECT_TRUE(units().haveNpc(2101));
    EXPECT_FALSE(units().haveNpc(2001)) << "the last map's cells were emptied";
    // Map 77 has no data, but choosing it still empties the index, so no cell of map 21 is left
    // behind.
    units().loadFile("", 77);
    EXPECT_TRUE(units().cellIndex().empty());
}

TEST_F(MapUnitEdit, FreeIdsAreTheSmallestUnusedNumberOfTheType)
{
    // An id is the type times 100 plus a number from 1 to 99. Type 11 gets the full range 1101 to
    // 1199, and type 6 gets a gap at 603.
    std::vector<UnitInfo> full;
    for (int k = 1; k <= 99; ++k)
        full.push_back({1100 + k, 20, 11, 0, 10 * k, 10});
    full.push_back({601, 20, 6, 0, 10, 10});
    full.push_back({602, 20, 6, 0, 20, 10});
    full.push_back({604, 20, 6, 0, 30, 10});
    load({mapData(20, 3, full)});
    units().loadFile("", 20);
    EXPECT_EQ(units().genUnitIDByInfo(6), 603);
    // No unit of type 5 exists, so its first number is free.
    EXPECT_EQ(units().genUnitIDByInfo(5), 501);
    // 0 means that no id could be given, so a caller must not use it as one.
    EXPECT_EQ(units().genUnitIDByInfo(11), 0) << "all 99 numbers are used";
}

TEST_F(MapUnitEdit, PositionsAndJumpPoints)
{
    engine::LogCapture log;
    load({mapData(20, 3, {{2001, 20, 0, 2, 500, 300}, {601, 20, 6, 0, 40, 50}, {602, 20, 6, 0, 60, 70}})});
    int mapId = -5, x = -5, y = -5;
    units().getNpcUnitPos(2001, mapId, x, y);
    EXPECT_EQ(mapId, 20);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 300);
    EXPECT_TRUE(log.contains("getNpcUnitPos : unitId = 2001,sceneId = 20,posX = 500,posY = 300"));
    // The outputs go back to -5 so that a missing unit can be seen to leave them alone.
    mapId = x = y = -5;
    units().getNpcUnitPos(2009, mapId, x, y);
    EXPECT_EQ(x, -5) << "untouched when not found";
    EXPECT_TRUE(log.contains("getNpcUnitPos : unitId = 2009,sceneId = -5,posX = -5,posY = -5"));

    const engine::Vec3 npc = units().getNpcUnitPosVec(2001, 20);
    EXPECT_EQ(npc.x, 500);
    // For an NPC the third component carries the map id.
    EXPECT_EQ(npc.z, 20);
    EXPECT_EQ(units().getNpcUnitPosVec(2009, 0).x, 0);

    int id = -1;
    units().getMapJumpPoint(20, 6, id, x, y);
    EXPECT_EQ(id, 601);
    EXPECT_EQ(x, 40);
    // Unlike getNpcUnitPos, a failed search for a jump point writes zeros to its outputs.
    units().getMapJumpPoint(20, 5, id, x, y);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(x, 0);

    // A search by jump id also stores that id as the current jump, so the order of these calls
    // matters for getCurJumpId.
    EXPECT_EQ(units().getMapJumpPointVec(20, 6, 602).y, 70);
    EXPECT_EQ(units().getCurJumpId(), 602);
    // For a jump point the third component carries the unit's id, so 0 there means that none was
    // found.
    EXPECT_EQ(units().getMapJumpPointVec(20, 6, 0).z, 601) << "jump id 0 takes the first";
    EXPECT_EQ(units().getMapJumpPointVec(20, 6, 699).z, 0);
    // The failed search for 699 has also reset the current jump id.
    EXPECT_EQ(units().getCurJumpId(), 0);
}

TEST_F(MapUnitEdit, AddingTheSameUnitChangesNothingAndADifferentOneReplacesIt)
{
    load({mapData(20, 3, {{2001, 20, 0, 2, 500, 300}, {2002, 20, 0, 2, 10, 10}})});
    // The same id with equal values leaves the list in its order, 2001 first.
    units().addUnitInfo(2001, 20, 0, 2, 500, 300, false);
    EXPECT_EQ(idsOf(units().allMaps().at(20).units), (std::vector<int>{2001, 2002}));
    // With y 333 instead of 300 the old entry is taken out and the new one put at the end, so 2001
    // now follows 2002.
    units().addUnitInfo(2001, 20, 0, 2, 500, 333, false);
    const std::vector<UnitInfo>& list = units().allMaps().at(20).units;
    EXPECT_EQ(idsOf(list), (std::vector<int>{2002, 2001}));
    EXPECT_EQ(list.back().y, 333);
    units().addUnitInfo(9901, 99, 0, 2, 1, 1, false);
    EXPECT_EQ(units().getDataNum(), 1) << "no map is made for it";
}

TEST_F(MapUnitEdit, RemovedUnitsLeaveTheMapAndTheirCell)
{
    engine::LogCapture log;
    load({mapData(20, 3, {{2001, 20, 0, 2, 500, 300}, {2002, 20, 0, 2, 510, 260}})});
    // Builds the cell index first, so that the removal has both the map's list and a cell to
    // clean.
    units().loadFile("", 20);
    units().removeUnitInfo(2001, 20, 0, 500, 300);
    EXPECT_EQ(idsOf(units().allMaps().at(20).units), std::vector<int>{2002});
    EXPECT_EQ(idsOf(units().cellIndex().at(10001)), std::vector<int>{2002});
    EXPECT_TRUE(log.contains("count id = 2001"));
    EXPECT_TRUE(log.contains("removeFromKey c= 2"));
}

TEST_F(MapUnitEdit, ApplyingTheChangesStoresTheCellsInKeyOrder)
{
    // The units are listed against the key order: y weighs more than x, so (600, 10) comes before
    // (10, 600).
    load({mapData(20, 3, {{2001, 20, 0, 2, 10, 600}, {2002, 20, 0, 2, 600, 10}})});
    units().loadFile("", 20);
    units().applyUnitChange();
    // The map's list is rebuilt from the cells, which changes its order but keeps the resource id.
    EXPECT_EQ(idsOf(units().allMaps().at(20).units), (std::vector<int>{2002, 2001}));
    EXPECT_EQ(units().getResId(20), 3);

    // Map 30 is current without data, so applying its empty cells creates an entry with resource 0
    // and no units.
    units().loadFile("", 30);
    units().applyUnitChange();
    ASSERT_EQ(units().allMaps().count(30), 1u) << "a map without data gets an entry";
    EXPECT_EQ(units().getResId(30), 0);
    EXPECT_TRUE(units().allMaps().at(30).units.empty());
}

TEST_F(MapUnitEdit, CheckingNamesEveryFault)
{
    link(20, 3);
    link(21, 8);
    // Map 21 says resource 4 where its link says 8, and its NPC 2201 does not belong to the 2101
    // to 2199 range. Maps 22 and 23 have no link, unit id 1 does not fit its type 6, and map 20
    // holds 1201 twice. The resource of map 20 matches its link.
    load({mapData(20, 3, {{2001, 20, 0, 2, 1, 1}, {1201, 20, 12, 0, 1, 1}, {1201, 20, 12, 0, 2, 2}}),
          mapData(21, 4, {{2201, 21, 0, 2, 1, 1}}), mapData(22, 5, {{601, 22, 6, 0, 1, 1}}),
          mapData(23, 5, {{1, 23, 6, 0, 1, 1}})});
    int count = 0;
    std::string text;
    units().checkError(count, text);
    // The expected text is raw bytes, one line for each fault counted. The first four lines begin
    // with a map id, the last two do not.
    const std::string expected = "21\xb5\xd8\xcd\xbc-4\xd7\xca\xd4\xb4\xb5\xc4\xc1\xb4\xbd\xd3\xb9\xd8\xcf\xb5\xb3\xf6"
                                 "\xcf\xd6\xc1\xcb\xb2\xbb\xc6\xa5\xc5\xe4\n"
                                 "21\xb5\xd8\xcd\xbc"
                                 "NPC\xb1\xe0\xba\xc5\xd3\xd0\xb4\xed\xce\xf3[2201]\n"
                                 "22\xb5\xd8\xcd\xbc-5\xd7\xca\xd4\xb4\xc3\xbb\xd3\xd0\xcc\xed\xbc\xd3\xd7\xca\xd4\xb4"
                                 "\xc1\xb4\xbd\xd3\n"
                                 "23\xb5\xd8\xcd\xbc-5\xd7\xca\xd4\xb4\xc3\xbb\xd3\xd0\xcc\xed\xbc\xd3\xd7\xca\xd4\xb4"
                                 "\xc1\xb4\xbd\xd3\n"
                                 "\xd3\xd0\xb5\xd8\xcd\xbc\xb5\xc4\xb5\xa5\xce\xbb\xb1\xe0\xba\xc5\xd0\xc5\xcf\xa2\xd0"
                                 "\xe8\xd2\xaa\xd7\xaa\xbb\xbb\xce\xaa\xd0\xc2\xb0\xe6\n"
                                 "\xb5\xd8\xcd\xbc\xc8\xeb\xbf\xda\xb1\xe0\xba\xc5\xd3\xd0\xd6\xd8\xb8\xb4\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(count, 6);
}

TEST_F(MapUnitEdit, RepairingRenumbersDropsUnlinkedMapsAndWritesTheFile)
{
    testsupport::TempDir assets;
    // An empty file at the expected place gives the repair a target on the search path.
    assets.write(CMapUnitMgr::kFilePath, "");
    engine::FileUtils::getInstance().setSearchPaths({assets.str()});
    link(20, 7);
    // NPC 2001 is right; the wrong ones get the next numbers that no NPC of the map holds.
    load({mapData(20, 3,
                {{2002, 20, 0, 2, 1, 1},
                 {17, 20, 0, 2, 2, 2},
                 {18, 20, 0, 2, 3, 3},
                 {5, 20, 5, 0, 4, 4},
                 {9, 20, 6, 0, 5, 5},
                 {3, 20, 11, 0, 6, 6},
                 {4, 20, 11, 0, 7, 7},
                 {40, 20, 12, 0, 8, 8},
                 {40, 20, 12, 0, 9, 9}}),
          mapData(21, 4, {{2101, 21, 0, 2, 1, 1}})});
    ASSERT_TRUE(units().repairAllError());
    EXPECT_EQ(units().getDataNum(), 1) << "map 21 has no resource link";
    // The link wins over the stored resource: 3 in the data becomes 7.
    EXPECT_EQ(units().getResId(20), 7);
    EXPECT_EQ(idsOf(units().allMaps().at(20).units),
              (std::vector<int>{2002, 2001, 2003, 501, 601, 1101, 1102, 1201}));

    // Reads the written file back and compares it with the units in memory, so a repair that is
    // not saved would fail here.
    const std::string written = testsupport::readWholeFile(assets.file(CMapUnitMgr::kFilePath));
    MapUnitFile file;
    ASSERT_EQ(readMapUnitFile(written.data(), unsigned(written.size()), file), DataFileResult::Complete);
    EXPECT_FALSE(file.hasTag) << "a file without jump links keeps the untagged layout";
    ASSERT_EQ(file.maps.size(), 1u);
    EXPECT_EQ(file.maps[0].resId, 7);
    EXPECT_EQ(file.maps[0].units, units().allMaps().at(20).units);
}

TEST_F(MapUnitEdit, RepairingKeepsTheJumpLinks)
{
    testsupport::TempDir assets;
    assets.write(CMapUnitMgr::kFilePath, "");
    engine::FileUtils::getInstance().setSearchPaths({assets.str()});
    link(20, 3);
    MapData map = mapData(20, 3, {{601, 20, 6, 0, 5, 5}});
    // Unit 601 already has a correct id, so the repair has no reason to renumber it and the link's
    // key must stay the same.
    map.jumpLinks[601] = {601, 21, 1, 2};
    map.incomingJumps = {702};
    // Loaded in the tagged form, so that the jump links and the incoming jump are part of the
    // bytes.
    load({map}, true);
    ASSERT_TRUE(units().repairAllError());
    const std::string written = testsupport::readWholeFile(assets.file(CMapUnitMgr::kFilePath));
    MapUnitFile file;
    ASSERT_EQ(readMapUnitFile(written.data(), unsigned(written.size()), file), DataFileResult::Complete);
    ASSERT_EQ(file.maps.size(), 1u);
    EXPECT_EQ(file.maps[0].jumpLinks, map.jumpLinks);
    EXPECT_EQ(file.maps[0].incomingJumps, map.incomingJumps);
}
