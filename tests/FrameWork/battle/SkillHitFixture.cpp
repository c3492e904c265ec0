/*
 * Puts the skill fixture on a map whose walk grid comes from a packed block file, and records the
 * damage hook's calls in the script VM. A test places characters, calls recordHits, casts and runs
 * frames; the Lua hook appends each call to the global g_hits, and takeHits moves that list into
 * C++ and empties it. Characters are updated once on placement, because hit detection finds them
 * through the character grid.
 */
#include "SkillHitFixture.h"

#include "../FW_GameScene/MapFixture.h"
#include "FrameWork/FW_Effect/CDrawNodeMgr.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaEngine.h"

#include <lua.hpp>

namespace {

// "assets/x/y" (or "assets\x\y") as the packs name it: "#x/y".
std::string fileKey(std::string path)
{
    // For example, "assets\map\a.bin" becomes "assets/map/a.bin" and then "#map/a.bin". A path
    // outside "assets/" keeps all its folders behind the "#".
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const std::string root = "assets/";
    return "#" + (path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path);
}

} // namespace

void SkillHitFixture::SetUp()
{
    SkillFixture::SetUp();
    CGameMap* map = CGameMap::instance();
    // The link must exist before the load below, which is given the map id alone.
    CMapResLinkMgr::instance()->AddResLink(kMapId, kMapRes, CGameMap::kKindPieces);
    const std::string blockPath = map->getMapInfoPath(kMapId, kMapRes, CGameMap::kKindPieces) + "_block.bin";
    const CDataWriteBuff block = writeMapBlockFile(MapFixture::openField(kCols, kRows));
    installPacks({{fileKey(blockPath),
                   std::string(reinterpret_cast<const char*>(block.GetData()), size_t(block.GetLength()))}});
    // Drops file lookups remembered from before the pack was installed, so that the block file is
    // found.
    engine::FileUtils::getInstance().purgeCachedEntries();
    // The walk grid only: the picture is not this fixture's business.
    map->loadGridData(kMapId);
    // The base fixture has already loaded a map 40 tiles wide, so a width of 60 tiles proves that
    // this file replaced it.
    ASSERT_EQ(map->getMapWidth(), kCols * CGameMap::kTileSize) << "the block file was read";
}

void SkillHitFixture::TearDown()
{
    CDrawNodeMgr::destroyInstance();
    CMapResLinkMgr::instance()->RemoveResLink(kMapId, 0);
    SkillFixture::TearDown();
}

CChara* SkillHitFixture::place(int type, int64_t index, int x, int y)
{
    CChara* placed = chara(type, index, x, y);
    moveTo(placed, x, y);
    return placed;
}

void SkillHitFixture::moveTo(CChara* chara, int x, int y)
{
    chara->SetPos(x, y, true);
    // A step of no time leaves the grid alone; a microsecond lets it see the new tile.
    chara->Update(1e-6f);
}

CChara* SkillHitFixture::placePlayer(int64_t index, int x, int y)
{
    CChara* player = role(x, y);
    // Replaces the index kRoleIndex that role() has just set.
    player->SetIndex(index);
    return player;
}

void SkillHitFixture::recordHits(bool confirm)
{
    // select('#', ...) counts nil arguments too, which the # operator could miss. Lua counts from
    // 1, so args[3] and args[4] here are args[2] and args[3] in HookCall, the target's type and
    // index.
    run(std::string("g_confirm = ") + (confirm ? "true" : "false") + R"(
        g_hits = {}
        local function onDamage(...)
            local call = {n = select('#', ...), values = {...}, types = {}}
            for i = 1, call.n do call.types[i] = type(call.values[i]) end
            g_hits[#g_hits + 1] = call
            if g_confirm then
                local args = call.values
                CSkillMgr:getInstance():NotifySkillHit(args[5], args[3], args[4])
            end
        end
        CSkillMgr:getInstance():RegistScriptDamageFunc(CLuaFunction:create(onDamage))
    )");
}

std::vector<HookCall> SkillHitFixture::takeHits()
{
    lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    std::vector<HookCall> calls;
    // Without an earlier recordHits this global is nil, its length is 0 and the result is empty.
    lua_getglobal(L, "g_hits");
    const int count = int(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        lua_getfield(L, -1, "n");
        const int n = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        lua_getfield(L, -1, "values");
        lua_getfield(L, -2, "types");
        HookCall call;
        // Through this loop "values" lies at -2 and "types" at -1; each value pushed is popped
        // again before the next read, which keeps those positions true.
        for (int a = 1; a <= n; ++a) {
            lua_rawgeti(L, -2, a);
            // lua_tonumber gives 0 for a value that is no number, so check the recorded type
            // before relying on a 0.
            call.args.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
            lua_rawgeti(L, -1, a);
            call.types.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Pops types, values and the call record, leaving g_hits on top for the next round.
        lua_pop(L, 3);
        calls.push_back(std::move(call));
    }
    lua_pop(L, 1);
    run("g_hits = {}");
    return calls;
}

void SkillHitFixture::cast(int uid, int skillId, const CChara* caster, int x, int y)
{
    skills().StartSkill(uid, skillId, caster->GetCharTypeID(), caster->GetIndex(), x, y, 0, 0, true, 0, 0, true, 0,
                        0);
}
