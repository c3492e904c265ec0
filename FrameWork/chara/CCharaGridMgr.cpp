/*
 * Records which characters cover which map cells and answers searches over them. Adding and
 * removing walk the same footprint, so the identity and bounds must not change in between. Cells
 * within the flat limits are found through a table of slot numbers that point into a list of
 * reusable sets; other keys live in a map. Removing the last identifier from a cell gives its set
 * back and opens the map tile. The use-block counters are kept apart from this occupancy.
 */
#include "FrameWork/chara/CCharaGridMgr.h"

#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/battle/SkillHitSearch.h"
#include "FrameWork/chara/CBaseChara.h"

#include <algorithm>
#include <type_traits>

namespace {

CCharaGridMgr* g_instance = nullptr;

// The list of sets grows by moving them, which keeps each on the grid's pool.
static_assert(std::is_nothrow_move_constructible_v<CCharaGridMgr::IdSet>);

bool isLargeShape(const CBaseChara& c)
{
    // Four times -1 is a marker for the large shape, not a range of offsets.
    return c.gridColFrom == -1 && c.gridRowFrom == -1 && c.gridColTo == -1 && c.gridRowTo == -1;
}

// Calls visit(cellCol, cellRow, blocksMap) for every cell the character covers standing on
// (col, row): columns to the right, rows upwards. The large shape is two fixed blocks.
template <typename Visit>
void forEachFootprintCell(const CBaseChara& c, int col, int row, Visit&& visit)
{
    auto block = [&](int iFrom, int iTo, int jFrom, int jTo, bool allBlock) {
        // Only row offset 0 blocks the map for an ordinary shape. With the default bounds on (10,
        // 20) the cells are (10, 20), (10, 19) and (10, 18), and just the first blocks.
        for (int i = iFrom; i <= iTo; ++i)
            for (int j = jFrom; j <= jTo; ++j)
                visit(col + i, row - j, allBlock || j == 0);
    };
    if (isLargeShape(c)) {
        block(-2, 2, 0, 3, true);
        block(2, 6, -4, -1, true);
    } else {
        block(c.gridColFrom, c.gridColTo, c.gridRowFrom, c.gridRowTo, false);
    }
}

bool isPriorityType(int32_t type, int mode)
{
    switch (mode) {
    case 0: return type == 1 || type == 2 || type == 4 || type == CHARA_ID::kRoleType;
    case 1: return type == 1 || type == 4 || type == CHARA_ID::kRoleType;
    // In other modes nothing has priority, so collectRoles goes through all the cells instead of
    // stopping when full.
    default: return false;
    }
}

// A side of the flat table that reaches `needed`: at least doubled, so a crowd spreading over a
// map grows it a few times only.
int grownSize(int current, int needed, int limit)
{
    // For a side of 64 and index 70 this gives max(71, 128) = 128, cut to the limit. The caller
    // makes sure the index is below the limit, so the result always covers it.
    return current > needed ? current : std::min(limit, std::max(needed + 1, current * 2));
}

} // namespace

CCharaGridMgr* CCharaGridMgr::Instance()
{
    if (!g_instance)
        g_instance = new CCharaGridMgr();
    return g_instance;
}

void CCharaGridMgr::Destroy()
{
    delete g_instance;
    // Cleared so that the next Instance call builds a new, empty grid instead of returning the
    // deleted one.
    g_instance = nullptr;
}

void CCharaGridMgr::addRoleByColAndRow(const CBaseChara* chara, int col, int row)
{
    if (!chara)
        return;
    const CHARA_ID id = chara->GetCharaID();
    forEachFootprintCell(*chara, col, row, [&](int c, int r, bool blocksMap) {
        cellFor(cellKey(c, r)).insert(id);
        if (blocksMap)
            CGameMap::instance()->blockDynamicGridByColAndRow(c, r, 1);
    });
}

void CCharaGridMgr::removeRoleByColAndRow(const CBaseChara* chara, int col, int row)
{
    if (!chara)
        return;
    const CHARA_ID id = chara->GetCharaID();
    forEachFootprintCell(*chara, col, row, [&](int c, int r, bool) {
        const int key = cellKey(c, r);
        IdSet* ids = const_cast<IdSet*>(findCell(key));
        if (!ids)
            return;
        ids->erase(id);
        // One of two characters leaving a shared cell keeps the tile as it is; only the last one
        // to go frees the cell and opens it.
        if (ids->empty()) {
            dropCell(key);
            CGameMap::instance()->openDynamicGridByColAndRow(c, r);
        }
    });
}

void CCharaGridMgr::refreshRoleGrid(const CBaseChara* chara, int oldCol, int oldRow, int col, int row)
{
    // A column or row of -1 means there is no earlier tile. Removing comes before adding: on an
    // unchanged tile the other order would erase the new entry.
    if (oldCol != -1 && oldRow != -1)
        removeRoleByColAndRow(chara, oldCol, oldRow);
    addRoleByColAndRow(chara, col, row);
}

const CCharaGridMgr::IdSet* CCharaGridMgr::charasOn(int col, int row) const { return findCell(cellKey(col, row)); }

// ---- cell storage: a cell is its key, so (col, row) pairs of one key share a cell wherever it lives

int CCharaGridMgr::flatIndexOf(int key) const
{
    if (key < 0)
        return -1;
    const int col = key % kKeyStride, row = key / kKeyStride;
    // Row-major: in a table 64 wide, row 2 and column 5 give 133. The index depends on the current
    // width, so it must not be kept across a growth.
    return col < _flatCols && row < _flatRows ? row * _flatCols + col : -1;
}

const CCharaGridMgr::IdSet* CCharaGridMgr::findCell(int key) const
{
    const int flat = flatIndexOf(key);
    if (flat >= 0) {
        const int32_t slot = _flatSlots[size_t(flat)];
        return slot < 0 ? nullptr : &_sets[size_t(slot)];
    }
    const auto cell = _occupancy.find(key);
    return cell == _occupancy.end() ? nullptr : &cell->second;
}

CCharaGridMgr::IdSet& CCharaGridMgr::cellFor(int key)
{
    int flat = flatIndexOf(key);
    const int col = key % kKeyStride, row = key / kKeyStride;
    // The table grows for any cell within the limits, so the map only receives keys that can never
    // fit. A cell therefore has one home and does not move between the two.
    if (flat < 0 && key >= 0 && col < kFlatColumns && row < kFlatRows) {
        growFlatTable(grownSize(_flatCols, col, kFlatColumns), grownSize(_flatRows, row, kFlatRows));
        flat = flatIndexOf(key);
    }
    if (flat < 0)
        return _occupancy.try_emplace(key).first->second;
    // The reference is taken after any growth, which replaces the whole slot vector.
    int32_t& slot = _flatSlots[size_t(flat)];
    if (slot >= 0)
        return _sets[size_t(slot)];
    if (_freeSets.empty()) {
        slot = int32_t(_sets.size());
        // Adding a set can move the others, so a returned reference is for immediate use, not for
        // keeping past another cellFor call.
        return _sets.emplace_back(&_nodes);
    }
    // Reused sets are already empty, since dropCell clears them before listing them as free.
    slot = _freeSets.back();
    _freeSets.pop_back();
    return _sets[size_t(slot)];
}

void CCharaGridMgr::dropCell(int key)
{
    const int flat = flatIndexOf(key);
    if (flat < 0) {
        _occupancy.erase(key);
        return;
    }
    int32_t& slot = _flatSlots[size_t(flat)];
    if (slot < 0)
        return;
    _sets[size_t(slot)].clear();
    // The slot number is saved before the cell is marked empty. The set stays in the list, so the
    // numbers held by other cells remain right.
    _freeSets.push_back(slot);
    slot = -1;
}

// Rare (a map larger than any before): the occupied cells move to the wider layout.
void CCharaGridMgr::growFlatTable(int columns, int rows)
{
    std::vector<int32_t> slots(size_t(columns) * size_t(rows), -1);
    // A wider row shifts the index of later rows, so the slots are copied cell by cell. Only the
    // numbers move; the sets stay in place. The new sides must not be smaller than the old.
    for (int row = 0; row < _flatRows; ++row)
        for (int col = 0; col < _flatCols; ++col)
            slots[size_t(row) * size_t(columns) + size_t(col)] = _flatSlots[size_t(row * _flatCols + col)];
    _flatSlots = std::move(slots);
    _flatCols = columns;
    _flatRows = rows;
}

void CCharaGridMgr::getRoleArrayByColAndRow(int col, int row, CHARA_ID* out, int& count) const
{
    // The count is the capacity of out on entry and the number written on return; it is 0 for a
    // negative tile, a null array or an empty cell.
    const int capacity = count;
    count = 0;
    if (col < 0 || row < 0 || !out)
        return;
    const IdSet* ids = charasOn(col, row);
    if (!ids)
        return;
    for (const CHARA_ID& id : *ids) {
        if (count >= capacity)
            break;
        out[count++] = id;
    }
}

void CCharaGridMgr::getRoleArrayCRVector(const std::vector<Cell>& cells, std::set<CHARA_ID>& out, int& count,
                                         int mode) const
{
    collectRoles(cells, out, count, mode);
}

void CCharaGridMgr::getRoleArrayCRVector(const std::vector<Cell>& cells, std::pmr::set<CHARA_ID>& out, int& count,
                                         int mode) const
{
    collectRoles(cells, out, count, mode);
}

void CCharaGridMgr::getRoleArrayCRVector(const std::vector<Cell>& cells, SkillHitCandidates& out, int& count,
                                         int mode) const
{
    collectRoles(cells, out, count, mode);
}

template <typename IdSetOut>
void CCharaGridMgr::collectRoles(const std::vector<Cell>& cells, IdSetOut& out, int& count, int mode) const
{
    // The count goes in as the cap and comes back as the size of out. Identifiers already in out
    // are not cleared and count toward the cap, while one met on several cells is kept once.
    const int capacity = count;
    count = 0;
    bool found = false;
    for (const Cell& cell : cells) {
        const IdSet* ids = charasOn(cell.first, cell.second);
        if (!ids)
            continue;
        for (const CHARA_ID& id : *ids) {
            found = found || isPriorityType(id.type, mode);
            out.insert(id);
            count = static_cast<int>(out.size());
            if (count < capacity)
                continue;
            // Once a priority type has been seen, filling up ends the search, so such an entry is
            // never pushed out by the removal below.
            if (found)
                return;
            // Full without a priority type: make room so a later one can still enter.
            out.erase(out.begin());
            // With a cap of 3 and no priority type, the third entry drops the lowest identifier
            // and leaves 2. A priority type found later makes 3 and ends the search; without one,
            // at most 2 are returned.
            count = static_cast<int>(out.size());
        }
    }
}

// A missing tile starts from 0, so repeated calls add up and each needs its own DecUseBlockCR.
void CCharaGridMgr::AddUseBlockCR(int col, int row) { _useBlocks[cellKey(col, row)] += kUseBlockStep; }

void CCharaGridMgr::DecUseBlockCR(int col, int row)
{
    const auto cell = _useBlocks.find(cellKey(col, row));
    if (cell == _useBlocks.end())
        return;
    cell->second -= kUseBlockStep;
    // Used-up entries are erased, so the map holds only tiles with a positive value; a decrease
    // without a matching add is ignored above.
    if (cell->second <= 0)
        _useBlocks.erase(cell);
}

int CCharaGridMgr::GetUseBlockValueCR(int col, int row) const
{
    // Looking up with find does not create an entry for a tile that was only asked about.
    const auto cell = _useBlocks.find(cellKey(col, row));
    return cell == _useBlocks.end() ? 0 : cell->second;
}
