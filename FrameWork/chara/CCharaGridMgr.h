#pragma once
// Which characters stand on which map cells (for hit detection), a per-cell reservation count
// that spreads characters over free tiles, and the dynamic blocks under standing characters.

#include "FrameWork/chara/CHARA_ID.h"

#include <cstdint>
#include <map>
#include <memory_resource>
#include <set>
#include <utility>
#include <vector>

class CBaseChara;
class SkillHitCandidates;

class CCharaGridMgr {
public:
    // One reservation's weight in a cell's use-block value.
    static constexpr int kUseBlockStep = 25;
    // Cell keys are col + row * kKeyStride (maps have fewer columns than this).
    static constexpr int kKeyStride = 10000;

    using Cell = std::pair<int, int>;
    // The characters on one cell.
    using IdSet = std::pmr::set<CHARA_ID>;

    static CCharaGridMgr* Instance();
    // Drops the grid (with the character manager); the next Instance() makes a fresh one.
    static void Destroy();

    CCharaGridMgr() = default;
    CCharaGridMgr(const CCharaGridMgr&) = delete;
    CCharaGridMgr& operator=(const CCharaGridMgr&) = delete;

    void addRoleByColAndRow(const CBaseChara* chara, int col, int row);
    void removeRoleByColAndRow(const CBaseChara* chara, int col, int row);
    void refreshRoleGrid(const CBaseChara* chara, int oldCol, int oldRow, int col, int row);
    // On entry count is the capacity of out; on return how many identifiers were copied.
    void getRoleArrayByColAndRow(int col, int row, CHARA_ID* out, int& count) const;
    // On entry count is the most identifiers to collect (>= 1); the mode's priority types
    // (mode 0: 1, 2, 4, 15; mode 1: 1, 4, 15) end the scan once the set is full.
    void getRoleArrayCRVector(const std::vector<Cell>& cells, std::set<CHARA_ID>& out, int& count, int mode) const;
    // The same into a set on a pool, which a caller searching every frame reuses without allocating.
    void getRoleArrayCRVector(const std::vector<Cell>& cells, std::pmr::set<CHARA_ID>& out, int& count,
                              int mode) const;
    // The same into the fixed sorted list of a hit search, the quickest for the few a search finds.
    void getRoleArrayCRVector(const std::vector<Cell>& cells, SkillHitCandidates& out, int& count, int mode) const;

    void AddUseBlockCR(int col, int row);
    void DecUseBlockCR(int col, int row);
    int GetUseBlockValueCR(int col, int row) const;
    void ClearAllUseBlock() { _useBlocks.clear(); }

    // The characters on one cell; null when none stands there.
    const IdSet* charasOn(int col, int row) const;

    static int cellKey(int col, int row) { return col + row * kKeyStride; }

    // Cells of keys that decode to a column below this and a non-negative row up to this are held
    // in the flat table (grown on demand); any other key (negative ones, far-off ones) in a keyed map.
    static constexpr int kFlatColumns = 1024;
    static constexpr int kFlatRows = 1024;

private:
    template <typename IdSetOut>
    void collectRoles(const std::vector<Cell>& cells, IdSetOut& out, int& count, int mode) const;
    // The flat table's index of a key, -1 when the key is not one the table can hold.
    int flatIndexOf(int key) const;
    // The cell's set, created empty when missing.
    IdSet& cellFor(int key);
    void dropCell(int key);
    const IdSet* findCell(int key) const;
    void growFlatTable(int columns, int rows);

    // Characters walking from cell to cell free and take tree nodes every frame: the pool keeps
    // them for reuse, so a steady crowd allocates nothing.
    std::pmr::unsynchronized_pool_resource _nodes;
    // Occupied cells of the map by flat index (row * _flatCols + col): the index of their set in
    // _sets, -1 for none. Freed sets wait in _freeSets for reuse, so the list only grows with the
    // most cells ever occupied at once.
    std::vector<int32_t> _flatSlots;
    int _flatCols = 0, _flatRows = 0;
    std::vector<IdSet> _sets;
    std::vector<int32_t> _freeSets;
    std::pmr::map<int, IdSet> _occupancy{&_nodes};
    std::pmr::map<int, int32_t> _useBlocks{&_nodes};
};
