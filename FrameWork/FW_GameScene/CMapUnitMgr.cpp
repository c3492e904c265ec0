/*
 * Keeps the units of the loaded maps in m_allMaps and copies those of the current map into cells
 * of 256 x 256 in m_cellIndex. iterToAdd passes one cell's units to addObj, which filters them and
 * leaves it to showCharacter to create the character and note the unit in m_shownUnits;
 * removeCurObj and removeAllObj undo that. The unit data has to be loaded before readFileData,
 * which otherwise finds no map to index. Queries that take a map id read m_allMaps, while haveNpc
 * and genUnitIDByInfo see only the indexed cells. checkError and repairAllError hold the maps
 * against the links of CMapResLinkMgr.
 */
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/ScriptCall.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

namespace {

CMapUnitMgr* g_instance = nullptr;

// The editor's check texts, in GBK as the editor shows them.
constexpr const char* kNoLinkText = "%d\xb5\xd8\xcd\xbc-%d\xd7\xca\xd4\xb4\xc3\xbb\xd3\xd0\xcc\xed\xbc\xd3\xd7\xca\xd4"
                                    "\xb4\xc1\xb4\xbd\xd3\n";
constexpr const char* kLinkMismatchText = "%d\xb5\xd8\xcd\xbc-%d\xd7\xca\xd4\xb4\xb5\xc4\xc1\xb4\xbd\xd3\xb9\xd8\xcf"
                                          "\xb5\xb3\xf6\xcf\xd6\xc1\xcb\xb2\xbb\xc6\xa5\xc5\xe4\n";
constexpr const char* kNpcIdText = "%d\xb5\xd8\xcd\xbc"
                                   "NPC\xb1\xe0\xba\xc5\xd3\xd0\xb4\xed\xce\xf3[%d]\n";
constexpr const char* kOldNumberingText = "\xd3\xd0\xb5\xd8\xcd\xbc\xb5\xc4\xb5\xa5\xce\xbb\xb1\xe0\xba\xc5\xd0\xc5"
                                          "\xcf\xa2\xd0\xe8\xd2\xaa\xd7\xaa\xbb\xbb\xce\xaa\xd0\xc2\xb0\xe6\n";
constexpr const char* kDuplicateEntryText = "\xb5\xd8\xcd\xbc\xc8\xeb\xbf\xda\xb1\xe0\xba\xc5\xd3\xd0\xd6\xd8\xb8\xb4\n";

// The rectangle a unit's character covers around its foot point.
engine::Rect unitRect(const UnitInfo& unit)
{
    // A unit at (100, 200) covers x 60 to 140 and y 100 to 220, so the rectangle reaches 20 past
    // the foot point and the unit stays in view a little longer at the upper edge.
    return engine::Rect(float(unit.x) - 40, float(unit.y) - 100, 80, 120);
}

// a x factor + b in the int32 range of the files, wrapping as the stored ids do rather than
// overflowing on coordinates and ids from a damaged file.
int combine(int a, int factor, int b)
{
    // Unsigned arithmetic wraps by definition, where the same overflow on int would be undefined
    // behaviour.
    return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(factor) + static_cast<uint32_t>(b));
}

bool isInView(const UnitInfo& unit) { return CCamera::instance()->isRectInView(unitRect(unit)); }

// Revival and entry points are only positions in the data: they are indexed like other units but
// addObj gives them no character.
bool isNeverShown(int type) { return type == CMapUnitMgr::kTypeRevival || type == CMapUnitMgr::kTypeEntry; }

// Types whose id is the type x 100 + a number.
bool isNumberedByType(int type)
{
    // NPCs are absent because their ids start with the map id instead of the type.
    return type == CMapUnitMgr::kTypeLevelJump || type == CMapUnitMgr::kTypeJump ||
           type == CMapUnitMgr::kTypeRevival || type == CMapUnitMgr::kTypeEntry;
}

template <typename... Args>
void appendFormat(std::string& text, const char* format, Args... args)
{
    // snprintf cuts a longer line at 255 characters and still terminates it. The arguments must
    // fit the format's %d fields in number and type.
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    text += line;
}

// Compares the id alone, not the type, and returns the first match. The pointer leads into the
// vector and is good only until that vector changes.
const UnitInfo* findUnit(const std::vector<UnitInfo>& units, int id)
{
    const auto found = std::find_if(units.begin(), units.end(), [id](const UnitInfo& u) { return u.id == id; });
    return found != units.end() ? &*found : nullptr;
}

engine::Vec3 vec3(int x, int y, int z) { return {float(x), float(y), float(z)}; }

} // namespace

CMapUnitMgr* CMapUnitMgr::getInstance()
{
    if (!g_instance)
        g_instance = new CMapUnitMgr();
    return g_instance;
}

void CMapUnitMgr::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

bool CMapUnitMgr::hasInstance() { return g_instance != nullptr; }

// The point (600, 300) lies in column 2 and row 1, which gives 10002. CMapStaticMgr::update builds
// the keys it hands to iterToAdd by the same formula, so the two must change together.
int CMapUnitMgr::cellKey(int x, int y) { return combine(y / kCellSize, kCellRowFactor, x / kCellSize); }

// Map 102 and number 3 give 10203. Dividing by kIdFactor gives the prefix back as long as the
// number stays below 100, and the lookups and checks below rely on that.
int CMapUnitMgr::unitId(int prefix, int number) { return combine(prefix, kIdFactor, number); }

// ---- loading

void CMapUnitMgr::loadAllUnitData()
{
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(kFilePath);
    loadAllUnitDataFromBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
}

DataFileResult CMapUnitMgr::loadAllUnitDataFromBytes(const void* data, unsigned size)
{
    MapUnitFile file;
    const DataFileResult result = readMapUnitFile(data, size, file);
    // Whatever maps the reader put into file are taken, whatever the result says; the caller
    // learns of a failure only from the returned value.
    for (MapData& map : file.maps)
        m_allMaps.emplace(map.mapId, std::move(map));
    return result;
}

void CMapUnitMgr::readFileData()
{
    const MapData* map = findMap(m_curMapId);
    if (!map)
        return;
    // Units are appended to their cells, so the index must be empty beforehand or every unit would
    // stand in it twice; loadFile clears it first.
    for (const UnitInfo& unit : map->units)
        m_cellIndex[cellKey(unit.x, unit.y)].push_back(unit);
}

// Empties only the cell index. The loaded maps and the list of shown units stay.
void CMapUnitMgr::clearLastData() { m_cellIndex.clear(); }

// ---- showing

// Showing a unit runs the scripts' bind handler, which may change the cells: each unit is looked
// up afresh and shown from a copy.
void CMapUnitMgr::iterToAdd(int key)
{
    for (size_t i = 0;; ++i) {
        const auto cell = m_cellIndex.find(key);
        if (cell == m_cellIndex.end() || i >= cell->second.size())
            return;
        const UnitInfo unit = cell->second[i];
        addObj(unit);
    }
}

void CMapUnitMgr::addObj(const UnitInfo& unit)
{
    if (isNeverShown(unit.type) || !isInView(unit))
        return;
    // The same cells come round at every view update, so a unit that already has its character
    // must stop here or it would be noted as shown again.
    if (CCharaMgr::getInstance()->GetChara(unit.type, unit.id))
        return;
    // A hidden id of 0 means that no NPC is hidden.
    if ((m_hiddenNpcId != 0 && unit.id == m_hiddenNpcId) || (unit.type == kTypeLevelJump && !m_bLvJumpOpen))
        return;
    showCharacter(unit, kUnitMoveSpeed);
}

// speed 0 leaves the character's own move speed.
void CMapUnitMgr::showCharacter(const UnitInfo& unit, int speed)
{
    CChara* chara = CCharaMgr::getInstance()->AddChara(unit.type, unit.id);
    // A type the character manager does not keep gets no character, and so is not shown.
    if (!chara)
        return;
    // While the handler runs, the unit is not yet in m_shownUnits. A setNpcVisibleState called
    // from it therefore finds nothing to delete and only sets the hidden id, which is why that id
    // is tested again below. The pointer may no longer be valid afterwards, so it is compared with
    // a fresh lookup before it is used.
    CCharaMgr::getInstance()->BindExtraInfo(chara);
    // The bind handler may have deleted it again (cleared the map) or hidden this very NPC.
    if (CCharaMgr::getInstance()->GetChara(unit.type, unit.id) != chara)
        return;
    if (unit.type == kTypeNpc && m_hiddenNpcId != 0 && unit.id == m_hiddenNpcId) {
        deleteCharacter(unit);
        return;
    }
    if (speed > 0)
        chara->SetMoveSpeed(speed);
    chara->SetPos(unit.x, unit.y, true);
    if (unit.type == kTypeLevelJump || unit.type == kTypeJump) {
        chara->SetWarFlag(false);
        chara->SetCustomerZorder(-1);
    }
    // Noted last, so that the early returns above leave no entry for a character that is gone.
    m_shownUnits.push_back(unit);
}

// Does not touch m_shownUnits: its callers have already taken the unit out of the list or have not
// yet put it in.
void CMapUnitMgr::deleteCharacter(const UnitInfo& unit)
{
    CCharaMgr::getInstance()->DeleteChara(unit.type, unit.id, true);
}

// Units leave the shown list before their characters go: each deletion tells the scripts, which
// may call back in. The list of leaving units keeps its storage from one update to the next.
void CMapUnitMgr::removeCurObj()
{
    // With the scratch list moved into a local, a deletion that leads back into this method cannot
    // disturb the loop below. The clear is needed because the list comes back still holding the
    // units of the last update.
    std::vector<UnitInfo> leaving = std::move(m_leaving);
    leaving.clear();
    std::erase_if(m_shownUnits, [&leaving](const UnitInfo& unit) {
        if (isInView(unit))
            return false;
        leaving.push_back(unit);
        return true;
    });
    for (const UnitInfo& unit : leaving)
        deleteCharacter(unit);
    m_leaving = std::move(leaving);
}

void CMapUnitMgr::removeAllObj()
{
    std::vector<UnitInfo> leaving;
    // The swap empties the member before the first deletion, so scripts called from the loop find
    // no shown units. The hidden NPC id and the level jump state are kept for the next map.
    leaving.swap(m_shownUnits);
    for (const UnitInfo& unit : leaving)
        deleteCharacter(unit);
    clearLastData();
}

// Returns copies because the callers go on to show the units, which can run scripts that change
// the cells being walked here.
template <typename Pred>
std::vector<UnitInfo> CMapUnitMgr::indexedUnits(Pred&& pred) const
{
    std::vector<UnitInfo> found;
    for (const auto& [key, units] : m_cellIndex)
        std::copy_if(units.begin(), units.end(), std::back_inserter(found), pred);
    return found;
}

void CMapUnitMgr::setLvJumpOpenState(bool open)
{
    // Must be set before the loop, as addObj turns level jumps away while it is false. Closing
    // deletes nothing: level jumps already shown stay until they are removed in another way, such
    // as by leaving the view.
    m_bLvJumpOpen = open;
    if (!open)
        return;
    const auto isLevelJump = [](const UnitInfo& u) { return u.type == kTypeLevelJump; };
    for (const UnitInfo& unit : indexedUnits(isLevelJump))
        addObj(unit);
}

void CMapUnitMgr::setNpcVisibleState(int npcId, bool visible)
{
    if (!visible) {
        // Only one id is remembered, so hiding a second NPC replaces the first, which may then be
        // shown again by the next view update.
        m_hiddenNpcId = npcId;
        const auto shown = std::find_if(m_shownUnits.begin(), m_shownUnits.end(), [npcId](const UnitInfo& u) {
            return u.type == kTypeNpc && u.id == npcId;
        });
        if (shown != m_shownUnits.end()) {
            // Copied because erasing invalidates the iterator, and the entry has to be gone before
            // the deletion runs scripts.
            const UnitInfo unit = *shown;
            m_shownUnits.erase(shown);
            deleteCharacter(unit);
        }
        return;
    }
    // Cleared whichever NPC was hidden, even if npcId is another one.
    m_hiddenNpcId = 0;
    if (CCharaMgr::getInstance()->GetChara(kTypeNpc, npcId))
        return;
    const auto isThisNpc = [npcId](const UnitInfo& u) { return u.type == kTypeNpc && u.id == npcId; };
    // Goes past addObj and its view test, so the NPC gets its character at once wherever it stands
    // and keeps its own speed; if it is out of view, the next removeCurObj takes it away again.
    for (const UnitInfo& unit : indexedUnits(isThisNpc))
        showCharacter(unit, 0);
}

// ---- queries

const MapData* CMapUnitMgr::findMap(int mapId) const
{
    const auto found = m_allMaps.find(mapId);
    return found != m_allMaps.end() ? &found->second : nullptr;
}

void CMapUnitMgr::getMapInfoByOrder(int i, int& mapId, int& resId) const
{
    mapId = resId = 0;
    if (i < 0 || i >= getDataNum())
        return;
    // Order means ascending map id. std::next walks the map step by step, so the cost grows with
    // i.
    const MapData& map = std::next(m_allMaps.begin(), i)->second;
    mapId = map.mapId;
    resId = map.resId;
}

int CMapUnitMgr::getResId(int mapId) const
{
    const MapData* map = findMap(mapId);
    return map ? map->resId : 0;
}

int CMapUnitMgr::getMapUnitNum(int mapId) const
{
    const MapData* map = findMap(mapId);
    return map ? static_cast<int>(map->units.size()) : 0;
}

void CMapUnitMgr::getMapUnitInfoByOrder(int mapId, int i, int& id, int& unitMapId, int& type, int& dir, int& x,
                                        int& y) const
{
    // An id of -1 tells the caller that there is no such unit; the other outputs are then left as
    // they were.
    id = -1;
    const MapData* map = findMap(mapId);
    if (!map || i < 0 || i >= static_cast<int>(map->units.size()))
        return;
    const UnitInfo& unit = map->units[size_t(i)];
    id = unit.id;
    unitMapId = unit.mapId;
    type = unit.type;
    dir = unit.dir;
    x = unit.x;
    y = unit.y;
}

// Matches the id for units of any type, and only among the indexed cells, not in all loaded maps.
bool CMapUnitMgr::haveNpc(int id) const
{
    return std::any_of(m_cellIndex.begin(), m_cellIndex.end(),
                       [id](const auto& cell) { return findUnit(cell.second, id) != nullptr; });
}

void CMapUnitMgr::getAllUnitInfoById(int mapId, int handler) const
{
    if (!engine::isScriptHandler(handler))
        return;
    if (const MapData* map = findMap(mapId)) {
        for (const UnitInfo& unit : map->units) {
            if (unit.mapId != mapId)
                continue;
            // Stays 0 for units that are no level or linked jump and for jumps without a link.
            int target = 0;
            if (unit.type == kTypeLevelJump || unit.type == kTypeLinkedJump) {
                const auto link = map->jumpLinks.find(unit.id);
                target = link != map->jumpLinks.end() ? link->second.targetMapId : 0;
            }
            engine::callScriptHandler(handler, mapId, unit.id, unit.type, unit.x, unit.y, target);
        }
    }
    // The closing call with a single 0 marks the end of the list. It comes for an unknown map too,
    // so the script can count on it once its handler is valid.
    engine::callScriptHandler(handler, 0);
}

void CMapUnitMgr::getNpcUnitPos(int npcId, int& mapId, int& x, int& y) const
{
    // The map follows from the id: 10203 belongs to map 102. If the map or the unit is not found,
    // the outputs keep the caller's values, and the log line prints those.
    if (const MapData* map = findMap(npcId / kIdFactor)) {
        if (const UnitInfo* unit = findUnit(map->units, npcId)) {
            mapId = unit->mapId;
            x = unit->x;
            y = unit->y;
        }
    }
    engine::log("getNpcUnitPos : unitId = %d,sceneId = %d,posX = %d,posY = %d", npcId, mapId, x, y);
}

// The z component carries the unit's map id. With mapId 0 the map is taken from the NPC id, and an
// unknown map or unit gives the default vector.
engine::Vec3 CMapUnitMgr::getNpcUnitPosVec(int npcId, int mapId) const
{
    const MapData* map = findMap(mapId != 0 ? mapId : npcId / kIdFactor);
    const UnitInfo* unit = map ? findUnit(map->units, npcId) : nullptr;
    return unit ? vec3(unit->x, unit->y, unit->mapId) : engine::Vec3{};
}

void CMapUnitMgr::getMapJumpPoint(int mapId, int type, int& id, int& x, int& y) const
{
    id = x = y = 0;
    const MapData* map = findMap(mapId);
    if (!map)
        return;
    // Several units may have this type; the first in the map's list wins.
    const auto found =
        std::find_if(map->units.begin(), map->units.end(), [type](const UnitInfo& u) { return u.type == type; });
    if (found == map->units.end())
        return;
    id = found->id;
    x = found->x;
    y = found->y;
}

// A jumpId of 0 takes the first unit of the type. The z component carries the id found, which is
// also kept for getCurJumpId; a failed search leaves that at 0.
engine::Vec3 CMapUnitMgr::getMapJumpPointVec(int mapId, int type, int jumpId)
{
    m_curJumpId = 0;
    const MapData* map = findMap(mapId);
    if (!map)
        return {};
    const auto found = std::find_if(map->units.begin(), map->units.end(), [=](const UnitInfo& u) {
        return u.type == type && (jumpId == 0 || u.id == jumpId);
    });
    if (found == map->units.end())
        return {};
    m_curJumpId = found->id;
    return vec3(found->x, found->y, found->id);
}

int CMapUnitMgr::getLinkMapIdByMapInfo(int mapId, int, int jumpId) const
{
    const MapData* map = findMap(mapId);
    if (!map)
        return 0;
    const auto link = map->jumpLinks.find(jumpId);
    return link != map->jumpLinks.end() ? link->second.targetMapId : 0;
}

// Appends without clearing targets, and a map reached by two jumps is listed twice.
void CMapUnitMgr::getJumpOutListByInID(int mapId, std::vector<int>& targets) const
{
    if (const MapData* map = findMap(mapId))
        for (const auto& [jumpId, link] : map->jumpLinks)
            targets.push_back(link.targetMapId);
}

// Gives the lowest free id of the type: with 1201 and 1203 in use, type 12 gets 1202. Only indexed
// units count as used, and 0 means that all 99 numbers are taken.
int CMapUnitMgr::genUnitIDByInfo(int type) const
{
    std::set<int> used;
    for (const auto& [key, units] : m_cellIndex)
        for (const UnitInfo& unit : units)
            if (unit.type == type)
                used.insert(unit.id);
    for (int k = 1; k <= kMaxIdNumber; ++k)
        if (!used.count(unitId(type, k)))
            return unitId(type, k);
    return 0;
}

// ---- editing

void CMapUnitMgr::addUnitInfo(int id, int mapId, int type, int dir, int x, int y, bool show)
{
    const auto map = m_allMaps.find(mapId);
    if (map == m_allMaps.end())
        return;
    std::vector<UnitInfo>& units = map->second.units;
    const UnitInfo unit{id, mapId, type, dir, x, y};
    // The id alone decides what is replaced, so a unit of another type with this id gives way as
    // well. The new entry goes to the end of the list.
    const auto old = std::find_if(units.begin(), units.end(), [id](const UnitInfo& u) { return u.id == id; });
    if (old != units.end()) {
        // Leaving here keeps a repeated call from putting the same unit into its cell a second
        // time.
        if (*old == unit)
            return;
        units.erase(old);
    }
    units.push_back(unit);
    if (!show)
        return;
    m_cellIndex[cellKey(x, y)].push_back(unit);
    addObj(unit);
}

// x and y must be the point the unit was indexed at, because its cell is computed from them and no
// other cell is searched.
void CMapUnitMgr::removeUnitInfo(int id, int mapId, int type, int x, int y)
{
    const auto map = m_allMaps.find(mapId);
    if (map != m_allMaps.end()) {
        std::vector<UnitInfo>& units = map->second.units;
        const auto found = std::find_if(units.begin(), units.end(), [id](const UnitInfo& u) { return u.id == id; });
        if (found != units.end())
            units.erase(found);
    }
    engine::log("count id = %d", id);
    CCharaMgr::getInstance()->DeleteChara(type, id, true);
    // Looked up only after the deletion, which can run scripts that change the cells and would
    // invalidate an earlier iterator. A cell emptied below may stay, since iterToAdd returns at
    // once on it.
    const auto cell = m_cellIndex.find(cellKey(x, y));
    engine::log("removeFromKey c= %d", cell != m_cellIndex.end() ? static_cast<int>(cell->second.size()) : 0);
    if (cell != m_cellIndex.end()) {
        const auto found = std::find_if(cell->second.begin(), cell->second.end(),
                                        [id](const UnitInfo& u) { return u.id == id; });
        if (found != cell->second.end())
            cell->second.erase(found);
    }
    std::erase_if(m_shownUnits, [&](const UnitInfo& u) { return u.id == id && u.type == type; });
}

// Rebuilds the current map's list from the cells, so the units end up in order of cell key and
// those not indexed drop out. The map's other data is left alone.
void CMapUnitMgr::applyUnitChange()
{
    auto [map, created] = m_allMaps.try_emplace(m_curMapId);
    if (created) {
        // A new entry does not know its key, so the id is filled in here; the resource stays 0
        // until repairAllError takes it from the link.
        map->second.mapId = m_curMapId;
        map->second.resId = 0;
    }
    std::vector<UnitInfo>& units = map->second.units;
    units.clear();
    for (const auto& [key, cell] : m_cellIndex)
        units.insert(units.end(), cell.begin(), cell.end());
}

// Adds to count and text without resetting them, so the caller sets their starting values. Old
// numbering and duplicate entries are only flagged in the loop and reported once for all maps.
void CMapUnitMgr::checkError(int& count, std::string& text) const
{
    bool oldNumbering = false;
    bool duplicateEntry = false;
    for (const auto& [mapId, map] : m_allMaps) {
        int linkedResId = 0, kind = 0;
        CMapResLinkMgr::instance()->getResLink(mapId, linkedResId, kind);
        if (linkedResId == 0) {
            ++count;
            appendFormat(text, kNoLinkText, mapId, map.resId);
        } else if (linkedResId != map.resId) {
            ++count;
            appendFormat(text, kLinkMismatchText, mapId, map.resId);
        }
        std::set<int> entries;
        for (const UnitInfo& unit : map.units) {
            if (unit.type == kTypeNpc && unit.id / kIdFactor != mapId) {
                ++count;
                appendFormat(text, kNpcIdText, mapId, unit.id);
            }
            // An entry point with id 1201 passes, as 1201 / 100 is 12, its type; an id of 7 gives
            // 0 and counts as old numbering.
            if (isNumberedByType(unit.type) && unit.id / kIdFactor != unit.type)
                oldNumbering = true;
            if (unit.type == kTypeEntry && !entries.insert(unit.id).second)
                duplicateEntry = true;
        }
    }
    if (oldNumbering) {
        ++count;
        text += kOldNumberingText;
    }
    if (duplicateEntry) {
        ++count;
        text += kDuplicateEntryText;
    }
}

namespace {

// The next NPC number whose id no other NPC of the map holds, so renumbering makes no twins.
int nextFreeNpcId(const MapData& map, int& counter)
{
    // The counter is the caller's and moves past the id returned, so the next call goes on from
    // there. In map 102 with 10201 taken, a counter of 1 yields 10202 and is left at 3.
    for (;; ++counter) {
        const int id = CMapUnitMgr::unitId(map.mapId, counter);
        const bool taken = std::any_of(map.units.begin(), map.units.end(), [id](const UnitInfo& u) {
            return u.type == CMapUnitMgr::kTypeNpc && u.id == id;
        });
        if (!taken) {
            ++counter;
            return id;
        }
    }
}

void renumberUnits(MapData& map)
{
    int npcCounter = 1;
    int revivalCounter = 1;
    std::set<int> entries;
    // Duplicates go before the renumbering, while their equal ids still show them; the first of
    // each id stays.
    std::erase_if(map.units, [&](const UnitInfo& unit) {
        return unit.type == CMapUnitMgr::kTypeEntry && !entries.insert(unit.id).second;
    });
    // NPCs whose id already fits the map keep it. Revival points are numbered anew in list order:
    // 1101, 1102 and so on.
    for (UnitInfo& unit : map.units) {
        if (unit.type == CMapUnitMgr::kTypeNpc && unit.id / CMapUnitMgr::kIdFactor != map.mapId)
            unit.id = nextFreeNpcId(map, npcCounter);
        else if (unit.type == CMapUnitMgr::kTypeLevelJump || unit.type == CMapUnitMgr::kTypeJump ||
                 unit.type == CMapUnitMgr::kTypeEntry)
            unit.id = CMapUnitMgr::unitId(unit.type, 1);
        else if (unit.type == CMapUnitMgr::kTypeRevival)
            unit.id = CMapUnitMgr::unitId(unit.type, revivalCounter++);
    }
}

} // namespace

// The links of CMapResLinkMgr must be loaded beforehand: a map without a link is erased from
// m_allMaps as well as left out of the file.
bool CMapUnitMgr::repairAllError()
{
    MapUnitFile file;
    for (auto it = m_allMaps.begin(); it != m_allMaps.end();) {
        int linkedResId = 0, kind = 0;
        CMapResLinkMgr::instance()->getResLink(it->first, linkedResId, kind);
        if (linkedResId == 0) {
            it = m_allMaps.erase(it);
            continue;
        }
        it->second.resId = linkedResId;
        renumberUnits(it->second);
        file.maps.push_back(it->second);
        ++it;
    }
    // Jump links and incoming jumps only fit the tagged layout: a file that has any keeps them.
    const bool hasJumps = std::any_of(file.maps.begin(), file.maps.end(), [](const MapData& map) {
        return !map.jumpLinks.empty() || !map.incomingJumps.empty();
    });
    file.hasTag = hasJumps;
    file.version = hasJumps ? MapUnitFile::kNewestVersion : 0;
    // An empty path means that the file was not found, and the relative path is then used for
    // writing.
    std::string path = engine::FileUtils::getInstance().fullPathForFilename(kFilePath);
    if (path.empty())
        path = kFilePath;
    return writeMapUnitFile(file).SaveToFile(path);
}
