/*
 * Drives the unit manager through the process-wide map and checks which units have a character for
 * a given view, frame count and script state. A typical test writes and loads a unit file, enters
 * a map, places the camera and steps frames until the seventh one refreshes the shown units.
 * Results are read back from the character manager, from the manager's list of shown units or,
 * where scripts are involved, from Lua globals. Map, managers and Lua engine are singletons, so
 * the fixture tears them down after a test to keep their state out of the next one.
 */
#include "MapFixture.h"
#include "MapUnitData.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CMapStaticMgr.h"
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "bindings/ScriptModules.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"

#include <lua.hpp>

#include <cmath>
#include <set>

namespace {

// A tile is 32 pixels wide and high, so 80 tiles give 2560 pixels. The map is much larger than the
// window, which leaves room for units far outside the view.
constexpr int kBigMap = 31;   // 80 x 60 tiles: 2560 x 1920 pixels
constexpr int kSmallMap = 32; // 20 x 20 tiles

// The process-wide map with its units on a 320 x 200 window, characters made by the character
// manager, frames driven through the map's own update.
class MapUnitTest : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        // Puts the default unit update into the map's hooks, so that CGameMap::update reaches the
        // real unit manager. Without it, stepping frames could not be relied on to show a unit.
        mapPeers().updateUnits = MapPeers::defaults().updateUnits;
        // The resource ids 5 and 6 must agree with mapOf, which computes them as map id minus 26:
        // 31 gives 5 and 32 gives 6.
        link(kBigMap, 5, CGameMap::kKindPieces);
        link(kSmallMap, 6, CGameMap::kKindPieces);
        writeBlockFile(kBigMap, openField(80, 60));
        writeBlockFile(kSmallMap, openField(20, 20));
    }
    void TearDown() override
    {
        // The map goes first and takes the unit manager with it, while the character manager that
        // holds the units' characters still exists.
        CGameMap::instance()->Destory();
        engine::LuaEngine::destroyInstance();
        CCharaMgr::destroyInstance();
        MapFixture::TearDown();
    }

    // Writes the unit file where the game reads it.
    void writeUnitFile(const MapUnitFile& file)
    {
        assets.write(CMapUnitMgr::kFilePath, unitdata::bytesOf(writeMapUnitFile(file)));
        // Drops what the file utilities remember about earlier lookups, so that the file just
        // written is the one found by the next load.
        engine::FileUtils::getInstance().purgeCachedEntries();
    }
    // The untagged file of these maps, loaded as the scripts do at start.
    void loadUnitFile(const std::vector<MapData>& maps)
    {
        // The default MapUnitFile is left without a tag. A test that needs a tag, a version or
        // jump links fills its own file and calls writeUnitFile directly.
        MapUnitFile file;
        file.maps = maps;
        writeUnitFile(file);
        units()->loadAllUnitData();
    }
    // The maps are linked to resource map id - 26.
    static MapData mapOf(int mapId, std::vector<UnitInfo> list)
    {
        return unitdata::mapData(mapId, mapId - 26, std::move(list));
    }
    bool enter(int mapId) { return CGameMap::instance()->loadMap(mapId, false, 0, 0); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            CGameMap::instance()->update();
    }
    // Puts the view's left-top exactly there: the camera takes far moves at once, so a near
    // target is reached through the far corner of the map.
    void viewAt(int left, int top)
    {
        CCamera* camera = CCamera::instance();
        const engine::Vec2 now = camera->getViewLeftTopPos();
        // A target within kSmoothRange would only be approached gradually, so the camera first
        // jumps to the opposite side. For a target of (0, 0) with the view already there, it goes
        // to centre (2400, 1800) and the way back is then long enough to be taken in one step.
        if (std::hypot(now.x - float(left), now.y - float(top)) <= float(CCamera::kSmoothRange))
            camera->checkBorder(left < 1280 ? 2400 : 160, top < 960 ? 1800 : 100);
        // checkBorder takes the centre of the view, hence half of the 320 x 200 window is added:
        // left-top (600, 600) becomes centre (760, 700).
        camera->checkBorder(left + 160, top + 100);
        // A failed ASSERT leaves only this helper, not the calling test, so a misplaced view can
        // be followed by further failures there.
        ASSERT_EQ(camera->getViewLeftTopPos().x, float(left));
        ASSERT_EQ(camera->getViewLeftTopPos().y, float(top));
    }
    static CMapUnitMgr* units() { return CMapUnitMgr::getInstance(); }
    static CChara* chara(int type, int id) { return CCharaMgr::getInstance()->GetChara(type, id); }
    // Collects ids only, in a set: the order in which units were shown does not matter to a
    // comparison, and the unit type is not part of it.
    static std::set<int> shownIds()
    {
        std::set<int> ids;
        for (const UnitInfo& unit : units()->shownUnits())
            ids.insert(unit.id);
        return ids;
    }

    lua_State* L() { return engine::LuaEngine::getInstance()->getLuaStack()->getLuaState(); }
    void run(const std::string& code)
    {
        // The result 0 means that the chunk ran and returned nothing, so code passed here must not
        // end in a return statement.
        ASSERT_EQ(engine::LuaEngine::getInstance()->getLuaStack()->executeString(code, "@units.lua"), 0) << code;
    }
    // Evaluates a Lua expression by storing its text in the global "value", which scripts in these
    // tests must therefore not use for themselves. Numbers and nil arrive as text too, so
    // expectations are strings such as "41".
    std::string global(const std::string& expression)
    {
        engine::LuaEngine::getInstance()->getLuaStack()->executeString("value = tostring(" + expression + ")");
        lua_getglobal(L(), "value");
        const char* text = lua_tostring(L(), -1);
        // The text is copied before the pop, because Lua keeps the pointer valid only while the
        // string is still referenced.
        std::string result = text ? text : "";
        lua_pop(L(), 1);
        return result;
    }
};

} // namespace

TEST_F(MapUnitTest, UnitsAppearOnTheSeventhFrameAndLeaveWithTheView)
{
    // The fields of a unit run id, map, type, direction, x, y. With the view at (0, 0) covering
    // 320 x 200 pixels, (200, 150) is inside and (2000, 1500) is not.
    loadUnitFile({mapOf(kBigMap, {{3101, kBigMap, 0, 2, 200, 150}, {3102, kBigMap, 0, 2, 2000, 1500}})});
    ASSERT_TRUE(enter(kBigMap));
    viewAt(0, 0);
    frames(6);
    EXPECT_EQ(chara(0, 3101), nullptr) << "nothing is shown before the seventh frame";
    frames(1);
    ASSERT_NE(chara(0, 3101), nullptr);
    EXPECT_EQ(chara(0, 3101)->GetPos().x, 200);
    EXPECT_EQ(chara(0, 3101)->GetPos().y, 150);
    EXPECT_EQ(chara(0, 3101)->GetMoveSpeed(), CMapUnitMgr::kUnitMoveSpeed);
    EXPECT_EQ(chara(0, 3102), nullptr) << "far outside the view";

    // The view now spans x 1900 to 2220 and y 1450 to 1650, which holds the second unit. Moving
    // the camera alone changes nothing; the swap waits for the periodic update.
    viewAt(1900, 1450);
    frames(6);
    EXPECT_NE(chara(0, 3101), nullptr) << "the old view's units stay until the next seventh frame";
    EXPECT_EQ(chara(0, 3102), nullptr);
    frames(1);
    EXPECT_EQ(chara(0, 3101), nullptr);
    EXPECT_NE(chara(0, 3102), nullptr);
    EXPECT_EQ(shownIds(), std::set<int>{3102});
}

// One unit in the middle of every cell of the map's top-left 8 x 8 cells, the view at (600, 600).
// The cells visited are columns 1 to 3 (ceil((600 + 320) / 256) - 1) and rows 1 to 4 (one more).
TEST_F(MapUnitTest, TheViewUpdateVisitsTheCellsAroundTheView)
{
    // The id encodes the cell as 3100 + col * 8 + row, so a wrong id in a failure tells which cell
    // was visited: 3110 is column 1, row 2.
    std::vector<UnitInfo> grid;
    for (int col = 0; col < 8; ++col)
        for (int row = 0; row < 8; ++row)
            grid.push_back({kBigMap * 100 + col * 8 + row, kBigMap, 0, 2, 138 + 256 * col, 128 + 256 * row});
    loadUnitFile({mapOf(kBigMap, grid)});
    ASSERT_TRUE(enter(kBigMap));
    viewAt(600, 600);
    frames(7);
    std::set<int> expected;
    for (int col = 1; col <= 3; ++col)
        for (int row = 1; row <= 4; ++row)
            expected.insert(kBigMap * 100 + col * 8 + row);
    EXPECT_EQ(shownIds(), expected);
    // The camera's own test allows a margin: the window ends at x = 920, yet a rectangle starting
    // at 1082 counts as in view. The cells visited, not this margin, decide here which units
    // appear.
    EXPECT_TRUE(CCamera::instance()->isRectInView({1122 - 40, 640 - 100, 80, 120}))
        << "column 4 is in the camera's view but outside the visited cells";

    // The camera moves by one cell: the window moves with it.
    viewAt(856, 600);
    // Columns follow the same rule as before: 856 / 256 starts at cell 3, less one is 2, and
    // ceil(1176 / 256) - 1 is 4. The rows stay, as y did not change.
    frames(7);
    expected.clear();
    for (int col = 2; col <= 4; ++col)
        for (int row = 1; row <= 4; ++row)
            expected.insert(kBigMap * 100 + col * 8 + row);
    EXPECT_EQ(shownIds(), expected);
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(chara(0, kBigMap * 100 + 8 + row), nullptr) << "column 1 left the view";

    // Back in the corner the window starts at cell (0, 0): columns 0 to 1, rows 0 to 1.
    viewAt(0, 0);
    frames(7);
    // The start is held at 0 instead of going to -1. The end is ceil(320 / 256) - 1 = 1 for
    // columns and ceil(200 / 256) - 1 + 1 = 1 for rows.
    EXPECT_EQ(shownIds(), (std::set<int>{kBigMap * 100, kBigMap * 100 + 1, kBigMap * 100 + 8, kBigMap * 100 + 9}));
}

TEST_F(MapUnitTest, LevelJumpPointsShowOnlyWhileTheStateIsOpen)
{
    // Both units lie inside the view, so only the type separates them: type 5 depends on the open
    // state, type 6 does not.
    loadUnitFile({mapOf(kBigMap, {{501, kBigMap, 5, 0, 100, 120}, {601, kBigMap, 6, 0, 150, 120}})});
    ASSERT_TRUE(enter(kBigMap));
    viewAt(0, 0);
    frames(7);
    EXPECT_EQ(chara(5, 501), nullptr);
    ASSERT_NE(chara(6, 601), nullptr);
    EXPECT_FALSE(units()->getLvJumpOpenState());

    // No frame is stepped after this call, so the setter itself has to refresh the shown units.
    units()->setLvJumpOpenState(true);
    EXPECT_TRUE(units()->getLvJumpOpenState());
    EXPECT_NE(chara(5, 501), nullptr) << "opening shows it at once";
    EXPECT_EQ(shownIds(), (std::set<int>{501, 601}));
}

TEST_F(MapUnitTest, EntryAndRevivalPointsAndUnkeptTypesGetNoCharacter)
{
    loadUnitFile({mapOf(kBigMap, {{1101, kBigMap, 11, 0, 100, 120}, {1201, kBigMap, 12, 0, 120, 120},
                                  {901, kBigMap, 9, 0, 140, 120}, {3101, kBigMap, 0, 0, 160, 120}})});
    ASSERT_TRUE(enter(kBigMap));
    viewAt(0, 0);
    // Fourteen frames cover two periodic updates, so a missing unit was passed over and is not
    // merely late. The type 0 unit proves that the updates took place.
    frames(14);
    EXPECT_EQ(chara(11, 1101), nullptr);
    EXPECT_EQ(chara(12, 1201), nullptr);
    EXPECT_EQ(shownIds(), std::set<int>{3101}) << "a type the character manager does not keep is not shown";
}

TEST_F(MapUnitTest, AHiddenNpcStaysHiddenAcrossFramesAndMapChanges)
{
    loadUnitFile({mapOf(kBigMap, {{3101, kBigMap, 0, 2, 200, 150}, {3102, kBigMap, 0, 2, 250, 150}}),
                  mapOf(kSmallMap, {{3201, kSmallMap, 0, 2, 100, 100}})});
    ASSERT_TRUE(enter(kBigMap));
    viewAt(0, 0);
    frames(7);
    ASSERT_NE(chara(0, 3101), nullptr);

    // Hiding deletes the character at once and keeps the id apart from the list of shown units.
    // That is why the id survives both the later updates and the clearing of the map's objects.
    units()->setNpcVisibleState(3101, false);
    EXPECT_EQ(chara(0, 3101), nullptr);
    EXPECT_EQ(units()->getHiddenNpcId(), 3101);
    frames(14);
    EXPECT_EQ(chara(0, 3101), nullptr) << "the view update does not bring it back";

    CGameMap::instance()->clearAllMapObj();
    EXPECT_EQ(chara(0, 3102), nullptr) << "clearing the map's objects deletes the shown units";
    // Clearing comes before each map change, as units of the old map would otherwise still hold
    // their characters.
    ASSERT_TRUE(enter(kSmallMap));
    frames(7);
    EXPECT_NE(chara(0, 3201), nullptr);
    CGameMap::instance()->clearAllMapObj();
    ASSERT_TRUE(enter(kBigMap));
    viewAt(0, 0);
    frames(7);
    EXPECT_EQ(chara(0, 3101), nullptr) << "still hidden after the map changed";
    EXPECT_NE(chara(0, 3102), nullptr);

    // The map and view are still in place, so the unit can be shown without waiting for a frame,
    // and the hidden id falls back to 0.
    units()->setNpcVisibleState(3101, true);
    ASSERT_NE(chara(0, 3101), nullptr) << "shown again at once";
    EXPECT_EQ(chara(0, 3101)->GetPos().x, 200);
    EXPECT_EQ(units()->getHiddenNpcId(), 0);
}

TEST_F(MapUnitTest, TheMapsDestructionTakesTheUnitManagerWithIt)
{
    loadUnitFile({mapOf(kBigMap, {{3101, kBigMap, 0, 2, 200, 150}})});
    ASSERT_TRUE(enter(kBigMap));
    units()->setLvJumpOpenState(true);
    CGameMap::instance()->Destory();
    // hasInstance has to be asked before units(), since getInstance creates a manager when there
    // is none.
    EXPECT_FALSE(CMapUnitMgr::hasInstance());
    // This call makes a fresh manager with no map loaded, which the second Destory must remove as
    // well.
    units()->setLvJumpOpenState(true);
    CGameMap::instance()->Destory();
    EXPECT_FALSE(CMapUnitMgr::hasInstance()) << "also when no map was loaded since";
    EXPECT_FALSE(units()->getLvJumpOpenState()) << "a later getInstance makes a new one";
    EXPECT_EQ(units()->getDataNum(), 0);
}

TEST_F(MapUnitTest, ScriptsGetEveryUnitOfAMapWithItsJumpTarget)
{
    MapData big = mapOf(kBigMap, {{3101, kBigMap, 0, 2, 200, 150},
                                  {501, kBigMap, 5, 0, 300, 310},
                                  {701, kBigMap, 7, 0, 400, 410},
                                  {702, kBigMap, 7, 0, 420, 410},
                                  {601, kBigMap, 6, 0, 500, 510},
                                  {3301, 33, 0, 0, 1, 1}});
    // The second value of a link is the target map. Unit 702 gets no link on purpose, to cover a
    // jump point without a target.
    big.jumpLinks[501] = {501, kSmallMap, 0, 0};
    big.jumpLinks[701] = {701, 40, 0, 0};
    big.jumpLinks[601] = {601, 41, 0, 0};
    MapUnitFile file;
    file.hasTag = true;
    file.version = 2;
    file.maps = {big};
    writeUnitFile(file);
    // Needed in each test that runs scripts against the game classes, because TearDown destroys
    // the Lua engine and the next state starts without the bindings.
    registerScriptModules(L());
    // The handler joins its arguments with commas, one entry for each call, and %g prints whole
    // numbers without decimals. The pieces form a single line of Lua, so a "--" comment inside
    // would swallow the rest.
    run("calls = {}"
        "handler = CLuaFunction:create(function(...)"
        "  local args = {}"
        "  for i = 1, select('#', ...) do args[i] = string.format('%g', select(i, ...)) end"
        "  calls[#calls + 1] = table.concat(args, ',')"
        "end)"
        "u = CMapUnitMgr:getInstance()"
        "u:loadAllUnitData()"
        "u:getAllUnitInfoById(31, handler)");
    // Jump targets for types 5 and 7 only; the unit of another map is left out.
    EXPECT_EQ(global("table.concat(calls, ';')"),
              "31,3101,0,200,150,0;31,501,5,300,310,32;31,701,7,400,410,40;31,702,7,420,410,0;31,601,6,500,510,0;0");
    // The direct lookup returns the target of a type 6 unit as well, although the listing above
    // reports 0 for it.
    EXPECT_EQ(global("u:getLinkMapIdByMapInfo(31, 0, 601)"), "41");
    // The returned z carries the unit id, and the lookup also makes that unit the current jump
    // point, which getCurJumpId then reports.
    run("v = u:getMapJumpPointVec(31, 7, 702) list = u:getJumpOutListByInID(31, {})");
    EXPECT_EQ(global("v.x .. ',' .. v.y .. ',' .. v.z"), "420,410,702");
    EXPECT_EQ(global("u:getCurJumpId()"), "702");
    // The targets come out as units 501, 601, 701, not in file order, and unit 702 adds nothing as
    // it has no link.
    EXPECT_EQ(global("table.concat(list, ',')"), "32,41,40");
    // The order number counts from 0, so 1 is the second unit, 501. The six zeros stand in for
    // output parameters, which Lua receives as return values instead.
    run("id, unitMap, type, dir, x, y = u:getMapUnitInfoByOrder(31, 1, 0, 0, 0, 0, 0, 0)");
    EXPECT_EQ(global("id .. ',' .. unitMap .. ',' .. type .. ',' .. x .. ',' .. y"), "501,31,5,300,310");
    run("ok = u:getMapUnitInfoByOrder(31, 9, 7, 7, 7, 7, 7, 7)");
    EXPECT_EQ(global("ok"), "-1") << "the id comes back as -1 for a unit that is not there";
    EXPECT_EQ(global("u:getNpcUnitPosVec(3101, 0).x"), "200");
    // The unit of map 33 filed under map 31 has a wrong NPC number.
    run("count, text = u:checkError(0, '')");
    EXPECT_EQ(global("count"), "1");
    EXPECT_EQ(global("text:match('%[(%d+)%]')"), "3301");
}

// The scripts' bind handler runs while units are being shown and may call straight back in.
TEST_F(MapUnitTest, ABindHandlerThatHidesOrClearsLeavesConsistentState)
{
    struct Case {
        const char* name;
        const char* onBind; // run with the bound character as `c`
        // Tells whether the index of units by cell is still filled after the update; clearing the
        // map's objects empties it.
        bool cellsKept;
        std::set<int> shown;
    };
    const Case cases[] = {
        {"hides the NPC being shown",
         "if c:GetIndex() == 3101 then CMapUnitMgr:getInstance():setNpcVisibleState(3101, false) end", true, {3102}},
        // the unit being shown keeps its character; the emptied cells show nothing more
        {"clears the map's objects", "if c:GetIndex() == 3101 then CGameMap:getInstance():clearAllMapObj() end", false,
         {3101}},
    };
    loadUnitFile({mapOf(kBigMap, {{3101, kBigMap, 0, 2, 200, 150}, {3102, kBigMap, 0, 2, 250, 150}})});
    registerScriptModules(L());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first clear removes what the previous case left. Making the NPC visible can show it
        // at once, so a second clear follows and both cases start with nothing shown.
        CGameMap::instance()->clearAllMapObj();
        units()->setNpcVisibleState(3101, true);
        CGameMap::instance()->clearAllMapObj();
        run(std::string("CCharaMgr:getInstance():SetExtraInfoBindHandler(CLuaFunction:create(function(c) ") + c.onBind +
            " end))");
        ASSERT_TRUE(enter(kBigMap));
        viewAt(0, 0);
        frames(7);
        EXPECT_EQ(shownIds(), c.shown);
        // Checks the invariant behind both cases: a unit in the shown list must have a character,
        // whatever the handler did in between.
        for (const UnitInfo& unit : units()->shownUnits())
            EXPECT_NE(chara(unit.type, unit.id), nullptr) << "a shown unit without its character: " << unit.id;
        EXPECT_EQ(units()->cellIndex().empty(), !c.cellsKept);
        // The handler is removed before the next round makes the NPC visible again; otherwise the
        // old handler could run during that setup.
        run("CCharaMgr:getInstance():SetExtraInfoBindHandler(-1)");
    }
}
