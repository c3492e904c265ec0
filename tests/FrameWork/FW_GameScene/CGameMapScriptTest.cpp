/*
 * Runs Lua chunks against the process-wide map and compares what the scripts see with expected
 * text. The fixture writes a block file for map 12, binds the script modules to the shared Lua
 * state, and leaves the map in the Lua global m and a recording callback in handler. Tests then
 * drive m from script code and read answers back as strings through global(). The map must be
 * linked and its block file written before the set-up chunk calls loadMap, and the modules must be
 * registered before a chunk names CGameMap.
 */
#include "MapFixture.h"

#include "bindings/ScriptModules.h"
#include "engine/script/LuaEngine.h"

#include <lua.hpp>

namespace {

// The process-wide map driven from scripts, on an 8 x 8 field whose tile (1, 1) is walled in.
class GameMapScriptTest : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        registerScriptModules(L());
        // The link from map 12 to resource 7 has to exist before loadMap, which returns false for
        // a map without one.
        link(12, 7, CGameMap::kKindPieces);
        MapBlockData field = openField(8, 8);
        // The grid is row by row, so tile (c, r) sits at r * 8 + c. Eight tiles of the 3 x 3
        // corner become walls; the middle one, index 9, stays open.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                if (c != 1 || r != 1)
                    field.grid[size_t(r * 8 + c)] = 1;
        writeBlockFile(12, field);
        // The handler turns its arguments into one string, with %g dropping the decimals, so a
        // call with 208.0 and 112.0 is stored as "208,112". select('#', ...) counts the arguments
        // even if some are nil.
        run("calls = {}"
            "handler = CLuaFunction:create(function(...)"
            "  local args = {}"
            "  for i = 1, select('#', ...) do args[i] = string.format('%g', select(i, ...)) end"
            "  calls[#calls + 1] = table.concat(args, ',')"
            "end)"
            "m = CGameMap:getInstance()"
            "loaded = m:loadMap(12, false, 0, 0)");
        ASSERT_EQ(global("loaded"), "true");
    }
    void TearDown() override
    {
        // The map and the Lua engine are shared by the whole process, so they are taken down here
        // rather than left for the next test.
        CGameMap::instance()->Destory();
        engine::LuaEngine::destroyInstance();
        MapFixture::TearDown();
    }

    lua_State* L() { return engine::LuaEngine::getInstance()->getLuaStack()->getLuaState(); }
    int run(const std::string& code) { return engine::LuaEngine::getInstance()->getLuaStack()->executeString(code, "@map.lua"); }
    // Evaluates a Lua expression and returns it as text. tostring makes booleans and nil
    // comparable too, so a true result arrives as "true".
    std::string global(const std::string& expression)
    {
        run("value = tostring(" + expression + ")");
        lua_getglobal(L(), "value");
        const char* text = lua_tostring(L(), -1);
        // The text is copied before the pop, because Lua may free a string once it is off the
        // stack.
        std::string result = text ? text : "";
        lua_pop(L(), 1);
        return result;
    }
    // Joins the recorded calls with semicolons: one call with a point and one with zero read
    // "208,112;0".
    std::string calls() { return global("table.concat(calls, ';')"); }
};

} // namespace

TEST_F(GameMapScriptTest, PathSearchCallsTheHandlerPerWaypointThenWithZero)
{
    engine::LogCapture log;
    // From tile (3, 0) to tile (6, 3) nothing is in the way, so the target is the single waypoint,
    // and the closing 0 tells the script that the path has ended.
    run("m:findAstarPathByLua(handler, 112, 16, 208, 112, false)");
    EXPECT_EQ(calls(), "208,112;0");
    EXPECT_TRUE(log.contains("findAstarPathByLua (112,16) - (208,112)"));
    EXPECT_TRUE(log.contains("findAstarPathByLua path:208.000000,112.000000"));

    // The walled-in tile cannot be reached: the straight walk towards it stops before the wall.
    run("calls = {} m:findAstarPathByLua(handler, 208, 208, 48, 48, false)");
    // Tile (2, 2) covers pixels 64 to 95 and tile (3, 3) covers 96 to 127, so 117,117 is still on
    // open ground in front of the wall.
    EXPECT_EQ(calls(), "117,117;0");

    // From inside the wall every straight walk is blocked: no call at all.
    run("calls = {} m:findAstarPathByLua(handler, 48, 48, 208, 208, false)");
    EXPECT_EQ(calls(), "");
}

TEST_F(GameMapScriptTest, OutputsComeBackAsResults)
{
    // Output parameters of the C++ methods become Lua return values, and the script passes
    // placeholders in their places. GetDBEffectInfoByOrder takes block 4 and order 0, then eight
    // zeros for the eight values it returns.
    run("lt, rb = m:getImgBorder({x = 0, y = 0}, {x = 0, y = 0}, {x = 0, y = 0})"
        "m:AddDBEffectInfo(4, 11, 12, 13, 2, 150, 50, 30, 24)"
        "e, x, y, mode, sx, sy, rot, fps = m:GetDBEffectInfoByOrder(4, 0, 0, 0, 0, 0, 0, 0, 0, 0)"
        "m:AddArea(3, {x = 1, y = 2, width = 30, height = 40})"
        "id, rect = m:getAreaInfoByOrder(0, 0, {x = 0, y = 0, width = 0, height = 0})"
        "cols, rows = m:getMapMaxColAndRow(m:getMapDataPath(12), 0, 0)"
        "size = m:getMapSize()");
    EXPECT_EQ(global("rb.x .. ',' .. rb.y"), "1,1");
    EXPECT_EQ(global("table.concat({e, x, y, mode, sx, sy, rot, fps}, ',')"), "11,12,13,2,150,50,30,24");
    EXPECT_EQ(global("id .. ':' .. rect.width"), "3:30");
    EXPECT_EQ(global("cols .. ',' .. rows"), "1,1");
    EXPECT_EQ(global("size.width"), "256");
    // Pixel 48 / 32 gives tile 1, the open middle of the wall; pixel 10 gives tile 0, which is
    // wall.
    EXPECT_EQ(global("m:isWalkByPos(48, 48) and not m:isWalkByPos(10, 10)"), "true");
    EXPECT_EQ(global("m:getCurrentMapId()"), "12");
    // The constructor hands scripts the existing map, not a second one.
    EXPECT_EQ(global("CGameMap:constructor() == m"), "true");
}

TEST_F(GameMapScriptTest, EveryScriptMethodIsThere)
{
    // Scripts look methods up by these exact strings, so the spelling has to match the binding,
    // "Destory" and "IsAreaExsit" included.
    const char* const names[] = {
        "Destory", "checkTileMapRes", "clearAllMapObj", "constructor", "getCurMapInfoPath", "getCurrentMapId",
        "getInstance", "getMapDataPath", "getMapHeight", "getMapInfoPath", "getMapMaxColAndRow", "getMapResPath",
        "getMapSize", "getMapWidth", "getPixelPoint", "getTilePoint", "isUseTileMap", "loadMap", "loadResLinkInfo",
        "setScale", "MapBreak", "activeToolUse", "addMapToAsyn", "getImgBorder", "initPreloadFocus", "loadMapImage",
        "preloadMapByFocus", "releaseToolUse", "setBlockDirty", "setShowBlock", "setShowGrid", "visitTiledMap",
        "ActiveOneArea", "AddArea", "AddDBEffectInfo", "AddMaskEffectInfo", "ChangeAreaRect", "ChangeDBEffectInfo",
        "ClearDBEffect", "CloseAllDynamicBlock", "CloseAllMaskBlock", "DelArea", "GetActiveAreaCenter",
        "GetAreaCenterByIndex", "GetDBEffectAlphaState", "GetDBEffectInfoByOrder", "GetDBEffectNum",
        "GetDBIndexByOrder", "GetDynamicBlockCount", "GetDynamicBlockState", "GetMaskBlockCount",
        "GetMaskEffectInfoByOrder", "GetMaskEffectNum", "GetMaskIndexByOrder", "IsAreaExsit", "IsInActiveArea",
        "OpenAllDynamicBlock", "OpenAllMaskBlock", "PlayDBEffect", "RemoveDBEffectInfo", "RemoveMaskEffectInfo",
        "SetDBEffectAlphaState", "SetDynamicBlockState", "SetMaskBlockState", "UnactiveAllArea", "UnactiveOneArea",
        "getAreaInfoByOrder", "getAreaNum", "getGridValueByPos", "getRoadDataByIndex", "getRoadDataSize",
        "isBlockByColAndRow", "isBlockByPos", "isMaskByPos", "isPureWalkByColAndRow", "isWalkByColAndRow",
        "isWalkByPos", "findAstarPathByLua"};
    // Pins the length of the list, so a name that is dropped or added by accident shows up here.
    EXPECT_EQ(std::size(names), 78u);
    for (const char* name : names)
        EXPECT_EQ(global(std::string("type(CGameMap.") + name + ")"), "function") << name;
}
