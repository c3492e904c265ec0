/*
 * Checks the map's answers to walk, block, effect, area, road, path and loading queries on a small
 * field. The fixture links map 12, writes the field as a block file and loads it, so the data
 * passes through the real file format before a test asks about it. Calls the map makes to the
 * effect and view side are recorded as strings in peerCalls, and tests compare that list in order.
 * Tests share the process-wide map, so a step often depends on the state left by the step before
 * it, and peerCalls is cleared between steps that are compared separately.
 */
#include "MapFixture.h"

#include "FrameWork/FW_GameScene/CAstar.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"

#include <functional>

namespace {

// A 8 x 4 tile map: row 0 holds one tile of each kind, road points and areas beside.
//   col:  0  1  2    3    4    5  6    7
//   row0: 0  1  2  105  400    3  0  105
MapBlockData kindsField()
{
    // Starts from an open field and overwrites the first eight grid entries, which are row 0; rows
    // 1 to 3 stay open for the path tests.
    MapBlockData d = MapFixture::openField(8, 4);
    const int32_t row0[] = {0, 1, 2, 105, 400, 3, 0, 105};
    std::copy(std::begin(row0), std::end(row0), d.grid.begin());
    d.roads = {{16, 16}, {200, 100}};
    // One effect serves both the dynamic block and the mask block. Its play mode 2 is what makes
    // the recorded start say "loop end".
    DYBLOCK_EFF_INFO barrier;
    barrier.effId = 7;
    barrier.x = 96;
    barrier.y = 16;
    barrier.playMode = 2;
    // Block 5 starts switched off. It governs the tiles with value 105, here columns 3 and 7.
    d.dynamicBlocks = {{5, false, {barrier}}};
    d.areas = {{1, 0, 0, 64, 64}, {2, 100, 100, 28, 20}};
    d.maskBlocks = {{0, false, {barrier}}};
    return d;
}

class GameMapTest : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        link(12, 7, CGameMap::kKindPieces);
        writeBlockFile(12, kindsField());
        ASSERT_TRUE(map().loadMap(12, false, 0, 0));
        // Drops whatever loading recorded, so a test sees only the calls it causes itself.
        peerCalls.clear();
    }
};

} // namespace

TEST_F(GameMapTest, WalkQueriesFollowTheGridValues)
{
    // One row of the table: a query on the loaded map and the answer expected from it. The text
    // names the row when it fails.
    struct Case {
        const char* what;
        std::function<bool(CGameMap&)> query;
        bool expected;
    };
    // Pixel positions are divided by the tile size of 32: x 40 is column 1, 70 is column 2, 100 is
    // column 3 and 130 is column 4. Outside the field the answers differ by query: a tile there
    // blocks, yet it counts as pure walk and has grid value 0.
    const Case cases[] = {
        {"plain tile walks", [](CGameMap& m) { return m.isWalkByPos(10, 10); }, true},
        {"value 1 blocks", [](CGameMap& m) { return m.isBlockByPos(40, 10, false); }, true},
        {"alpha tile walks", [](CGameMap& m) { return m.isWalkByPos(70, 10); }, true},
        {"alpha tile is alpha", [](CGameMap& m) { return m.isAlphaByPos(70, 10); }, true},
        {"closed dynamic block walks", [](CGameMap& m) { return m.isWalkByColAndRow(3, 0); }, true},
        {"mask tile walks", [](CGameMap& m) { return m.isWalkByColAndRow(4, 0); }, true},
        {"mask tile is mask", [](CGameMap& m) { return m.isMaskByPos(130, 5); }, true},
        {"value 3 walks but is not pure", [](CGameMap& m) { return m.isWalkByColAndRow(5, 0) && !m.isPureWalkByColAndRow(5, 0); }, true},
        {"outside by tile blocks", [](CGameMap& m) { return m.isBlockByColAndRow(8, 0, false); }, true},
        {"outside is pure walk", [](CGameMap& m) { return m.isPureWalkByColAndRow(-1, 0); }, true},
        {"outside is neither alpha nor mask", [](CGameMap& m) { return m.isAlphaByPos(-5, 0) || m.isMaskByPos(0, 999); }, false},
        {"grid value by pixel", [](CGameMap& m) { return m.getGridValueByPos(100, 20) == 105 && m.getGridValueByPos(-1, 0) == 0; }, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.query(map()), c.expected) << c.what;
}

// A pixel position outside the map counts as blocked, on the left as well as far below the last
// row. The left case is also logged as an error.
TEST_F(GameMapTest, PositionLeftOfTheMapLogsAndBlocks)
{
    engine::LogCapture log;
    EXPECT_TRUE(map().isBlockByPos(-5, 10, false));
    EXPECT_TRUE(log.contains("[error] CGameMap isWalkByPos -- node is NULL"));
    EXPECT_FALSE(map().isWalkByPos(10, 4000));
}

TEST_F(GameMapTest, DynamicBlockBlocksWhileOnAndStartsItsEffectsOnce)
{
    EXPECT_TRUE(map().isWalkByPos(100, 10));
    // The second call asks for the state the block already has. The single start in the list below
    // shows that it does not start the effects again.
    map().SetDynamicBlockState(5, true);
    map().SetDynamicBlockState(5, true);
    EXPECT_FALSE(map().isWalkByPos(100, 10));
    // Column 7 also holds 105, so one switch closes both tiles.
    EXPECT_FALSE(map().isWalkByColAndRow(7, 0));
    EXPECT_TRUE(map().GetDynamicBlockState(5));
    // Effect 7 is addressed as 100 once it runs, so later calls such as "alpha" and "end" name 100
    // and not the effect id.
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"start 7 @ 96,16 loop end", "alpha 100=255", "resume"}));

    peerCalls.clear();
    map().CloseAllDynamicBlock();
    EXPECT_TRUE(map().isWalkByPos(100, 10));
    EXPECT_FALSE(map().GetDynamicBlockState(5));
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"end 100", "resume"}));
}

TEST_F(GameMapTest, OccupancyBlocksOnlyWhenExactlyOneAndAsked)
{
    // Occupancy marks lie beside the grid values: tile (0, 1) is open ground, and the mark counts
    // only when the last argument asks for it.
    map().blockDynamicGridByColAndRow(0, 1, 1);
    EXPECT_TRUE(map().isBlockByColAndRow(0, 1, true));
    EXPECT_FALSE(map().isBlockByColAndRow(0, 1, false));
    map().blockDynamicGridByColAndRow(0, 1, 2);
    EXPECT_FALSE(map().isBlockByColAndRow(0, 1, true)) << "two marks or-ed together (3) do not block";
    // Opening the tile clears its marks, so the next mark gives exactly 1 again; without it the
    // value would stay 3.
    map().openDynamicGridByColAndRow(0, 1);
    map().blockDynamicGridByColAndRow(0, 1, 1);
    // Pixel (5, 40) lies in tile (0, 1), so the query by position sees the same mark.
    EXPECT_TRUE(map().isBlockByPos(5, 40, true));
    map().blockDynamicGridByColAndRow(99, 99, 1); // outside: nothing
}

TEST_F(GameMapTest, EffectEditsOnABlockThatIsOff)
{
    // After the block id and the effect's position come the eight values in the order
    // GetDBEffectInfoByOrder gives them back: effect id 8, x 1, y 2, mode 1, scales 200 and 100,
    // rotation 90, 24 frames per second.
    map().ChangeDBEffectInfo(5, 0, 8, 1, 2, 1, 200, 100, 90, 24);
    EXPECT_FALSE(map().GetDynamicBlockState(5)) << "the block stays off";
    // An edit shows the changed effect at once although the block is off. Mode 1 starts it without
    // "loop end", and no "resume" follows since the block's state did not change.
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"start 8 @ 1,2", "alpha 100=255"}));
    int v[8] = {};
    map().GetDBEffectInfoByOrder(5, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(std::vector<int>(v, v + 8), (std::vector<int>{8, 1, 2, 1, 200, 100, 90, 24}));

    peerCalls.clear();
    map().ChangeDBEffectInfo(5, 3, 9, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(peerCalls.empty()) << "an effect position out of range does nothing";

    map().SetDBEffectAlphaState(5, 0, true);
    EXPECT_TRUE(map().GetDBEffectAlphaState(5, 0));
    // The alpha state true lowers the running effect from 255 to 30.
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"alpha 100=30"}));

    peerCalls.clear();
    map().RemoveDBEffectInfo(5, 4);
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"end 100"})) << "out of range: the effects end and stay ended";
    EXPECT_EQ(map().GetDBEffectNum(5), 1);

    // Block 30 does not exist yet, so adding an effect creates it. It comes after block 5 in the
    // order, and an order past the end gives -1.
    map().AddDBEffectInfo(30, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(map().GetDynamicBlockCount(), 2);
    EXPECT_EQ(map().GetDBIndexByOrder(1), 30);
    EXPECT_EQ(map().GetDBIndexByOrder(2), -1);
    // Block 30 has one effect, so position 1 is past its end. v still holds the values of the
    // earlier query, which shows that zeros are written rather than the outputs left alone.
    map().GetDBEffectInfoByOrder(30, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(std::vector<int>(v, v + 8), std::vector<int>(8, 0));
}

// Mask blocks differ from dynamic ones: their tile stays walkable while they are on, and switching
// them records no "resume".
TEST_F(GameMapTest, MaskBlocksOnlyPlayTheirEffects)
{
    map().SetMaskBlockState(0, true);
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"start 7 @ 96,16 loop end", "alpha 100=255"}));
    EXPECT_TRUE(map().isWalkByColAndRow(4, 0));
    peerCalls.clear();
    map().CloseAllMaskBlock();
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"end 100"}));
    EXPECT_EQ(map().GetMaskBlockCount(), 1);
    EXPECT_EQ(map().GetMaskIndexByOrder(0), 0);
}

TEST_F(GameMapTest, AreasAndRoadPoints)
{
    EXPECT_EQ(map().getAreaNum(), 2);
    // Id 1 is taken, so the new rectangle is refused; ChangeAreaRect is the way to change an
    // existing area.
    EXPECT_FALSE(map().AddArea(1, engine::Rect(5, 5, 5, 5)));
    EXPECT_EQ(map().GetAreaCenterByIndex(1), engine::Vec2(32, 32)) << "the old rectangle stays";
    EXPECT_FALSE(map().IsInActiveArea(0, 10, 10)) << "nothing active";
    // Any id can be made active, even one that has no area. Id 9 stays active through the rest of
    // the test, and the centre query further down passes over it.
    map().ActiveOneArea(9);
    EXPECT_FALSE(map().IsInActiveArea(0, 10, 10)) << "an active id without an area";
    EXPECT_EQ(map().GetActiveAreaCenter(), engine::Vec2(0, 0));
    map().ActiveOneArea(2);
    // Id 0 asks about the active areas in general, another id about that area alone. Area 2 runs
    // from (100, 100) to (128, 120), so this point is its far corner.
    EXPECT_TRUE(map().IsInActiveArea(0, 128, 120)) << "the edges belong to the area";
    EXPECT_TRUE(map().IsInActiveArea(2, 100, 100));
    EXPECT_FALSE(map().IsInActiveArea(1, 10, 10)) << "area 1 is not active";
    // The centre is 100 + 28 / 2 = 114 and 100 + 20 / 2 = 110.
    EXPECT_EQ(map().GetActiveAreaCenter(), engine::Vec2(114, 110));
    int id = 0;
    engine::Rect rect;
    map().getAreaInfoByOrder(1, id, rect);
    EXPECT_EQ(id, 2);
    map().getAreaInfoByOrder(2, id, rect);
    // An order past the end is reported through the id, which becomes -1.
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(map().ChangeAreaRect(2, engine::Rect(0, 0, 1, 1)));
    EXPECT_TRUE(map().DelArea(2));
    EXPECT_FALSE(map().DelArea(2));

    EXPECT_EQ(map().getRoadDataSize(), 2);
    EXPECT_EQ(map().getRoadDataByIndex(1), engine::Vec2(200, 100));
    engine::LogCapture log;
    // A bad index gives (-1, -1) and a log line, so callers have to check for that point before
    // using it.
    EXPECT_EQ(map().getRoadDataByIndex(-1), engine::Vec2(-1, -1));
    EXPECT_TRUE(log.contains("getRoadDataByIndex index:[-1] is error"));
}

TEST_F(GameMapTest, ABlockFileReplacesBlocksAreasAndRoadsButKeepsActiveAreas)
{
    map().SetDynamicBlockState(5, true);
    map().ActiveOneArea(1);
    // Map 13 uses resource 7 like map 12, so the picture stays the same while the block data
    // changes.
    link(13, 7, CGameMap::kKindPieces);
    MapBlockData other = openField(4, 4);
    // The second file uses the untagged layout, so both layouts go through loadMap in this suite.
    other.hasTag = false;
    other.version = 0;
    writeBlockFile(13, other);
    ASSERT_TRUE(map().loadMap(13, false, 0, 0));
    EXPECT_EQ(map().getCurrentMapId(), 13);
    EXPECT_EQ(map().getMapWidth(), 128);
    EXPECT_EQ(map().GetDynamicBlockCount(), 0);
    EXPECT_EQ(map().GetMaskBlockCount(), 0);
    EXPECT_EQ(map().getAreaNum(), 0);
    EXPECT_EQ(map().getRoadDataSize(), 0);
    // Tile (1, 0) was a wall in map 12; walking on it now shows that the old grid is gone. The
    // path finder has to follow as well, hence the check of its column count.
    EXPECT_TRUE(map().isWalkByColAndRow(1, 0));
    EXPECT_TRUE(map().getAstar()->getMaxGridCol() == 4);
    // The active areas survive a switch on the same picture.
    map().AddArea(1, engine::Rect(0, 0, 10, 10));
    // Area 1 was added again without a new ActiveOneArea, so its id must still have been active
    // from before the switch.
    EXPECT_TRUE(map().IsInActiveArea(1, 5, 5));
}

TEST_F(GameMapTest, LoadingAndFailures)
{
    // A missing block file keeps the previous data.
    link(14, 8, CGameMap::kKindPieces);
    // The link alone decides the result: no block file exists for map 14, yet the load succeeds,
    // with map 12's width of 256 and its wall at (1, 0) still in place.
    EXPECT_TRUE(map().loadMap(14, false, 0, 0));
    EXPECT_EQ(map().getMapWidth(), 256);
    EXPECT_TRUE(map().isBlockByColAndRow(1, 0, false));

    // Without a link the load fails and map 14 stays current, but the loaded resource goes back to
    // 0 and no piece texture is left.
    EXPECT_FALSE(map().loadMap(99, false, 0, 0)) << "no link";
    EXPECT_EQ(map().getCurrentMapId(), 14);
    EXPECT_EQ(map().getLoadedResId(), 0);
    EXPECT_EQ(map().getPieceTexture(0, 0), nullptr);
    // Resource 0 removes the link whatever resource it names.
    CMapResLinkMgr::instance()->RemoveResLink(14, 0);
    EXPECT_EQ(map().getCurMapInfoPath(), "") << "the current map lost its link";
    EXPECT_FALSE(map().isFullMapById(0));
    // A map without a link counts as a full map, while map 12, linked as pieces, does not.
    EXPECT_TRUE(map().isFullMapById(99));
    EXPECT_FALSE(map().isFullMapById(12));
}

TEST_F(GameMapTest, AStartTilePlacesTheViewButTileZeroDoesNot)
{
    // Picks the recorded calls that begin with "view"; rfind with position 0 compares only at the
    // start of the text.
    auto viewCalls = [this] {
        std::vector<std::string> views;
        for (const std::string& call : peerCalls)
            if (call.rfind("view", 0) == 0)
                views.push_back(call);
        return views;
    };
    ASSERT_TRUE(map().loadMap(12, false, 0, 0));
    EXPECT_TRUE(viewCalls().empty());
    // Start tile (0, 5) becomes pixel (0, 160), five tiles of 32. The field has just four rows, so
    // the start position is not cut down to its size.
    ASSERT_TRUE(map().loadMap(12, false, 0, 5));
    EXPECT_EQ(viewCalls(), (std::vector<std::string>{"view 0,160"}));
}

TEST_F(GameMapTest, PathsOfEveryKind)
{
    struct Case {
        int mapId, resId, kind;
        std::string info, res;
    };
    // Kinds 0 and 1 put the resource id in the folder and the map id at the end. Kind 2 uses no
    // resource id, and kind 3 falls back to the map root.
    const Case cases[] = {
        {12, 7, 1, "assets\\map\\CUTMap\\7\\12", "assets\\map\\CUTMap\\7\\"},
        {3, 4, 0, "assets\\map\\OSMap\\4\\3", "assets\\map\\OSMap\\4\\"},
        {5, 6, 2, "assets\\map\\TILEMap\\5", "assets\\map\\TILEMap\\"},
        {5, 6, 3, "assets\\map\\", "assets\\map\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map().getMapInfoPath(c.mapId, c.resId, c.kind), c.info);
        EXPECT_EQ(map().getMapResPath(c.mapId, c.resId, c.kind), c.res);
    }
    EXPECT_EQ(map().getCurMapInfoPath(), "assets\\map\\CUTMap\\7\\");
    EXPECT_EQ(map().getPictureFolder(), "assets\\map\\CUTMap\\7\\");
    EXPECT_EQ(map().getMapDataPath(12), assets.str() + "assets/map/CUTMap/7/12_block.bin");
    int cols = -1, rows = -1;
    // The outputs are the highest indices and not counts: this field gives 1 for its 8 columns and
    // 0 for its 4 rows.
    map().getMapMaxColAndRow(map().getMapDataPath(12), cols, rows);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(rows, 0);
    // Set back to -1 so that the check can tell an untouched output from a written 0.
    cols = rows = -1;
    map().getMapMaxColAndRow("missing_block.bin", cols, rows);
    EXPECT_EQ(cols, -1);
    // Tile numbers are rounded down: 65 / 32 gives 2 and 31 / 32 gives 0. The way back yields the
    // tile's upper-left corner, not its centre.
    EXPECT_EQ(map().getTilePoint(65, 31), engine::Vec2(2, 0));
    EXPECT_EQ(map().getPixelPoint(2, 3), engine::Vec2(64, 96));
}

TEST_F(GameMapTest, PathsAreForwardedToThePathFinder)
{
    const std::vector<engine::Vec2> path = map().findPath(16, 48, 112, 112, false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), engine::Vec2(112, 112));
    // Starts as true so that the false expected below must come from the call. Row 1 is open, so
    // the straight path is the end point alone.
    bool blocked = true;
    EXPECT_EQ(map().findStraightPath(16, 48, 200, 48, blocked).size(), 1u);
    EXPECT_FALSE(blocked);
    // The walk from tile 0 meets the wall at column 1 at once, so the start point comes back.
    EXPECT_EQ(map().getStraightPoint(16, 16, 60, 16, 0, 0, false, false), engine::Vec2(16, 16)) << "a wall at tile 1";
}
