/*
 * Pins down how characters occupy tiles: which cells list them, which tiles they block on the map,
 * and how lookups by cell choose among them. A character enters the grid on its first update with
 * time, and its cells follow it as it moves, changes its footprint or leaves the scene. Most tests
 * place characters through the fixture and compare whole sets of cells, so a stray cell fails them
 * as surely as a lacking one. The grid and the map's blocking are separate records, and both are
 * checked.
 */
#include "CharaFixture.h"

#include <algorithm>
#include <set>

namespace {

using charatest::centre;
using Cells = std::set<std::pair<int, int>>;

class CharaGrid : public CharaFixture {
protected:
    CCharaGridMgr& grid() { return *CCharaGridMgr::Instance(); }

    // Type and index are set before the update because the grid stores the identifier made from
    // them; the update is what registers the character.
    CBaseChara* chara(int type, int64_t index, int col, int row)
    {
        CBaseChara* c = spawn(centre(col), centre(row));
        c->SetCharTypeID(type);
        c->SetIndex(index);
        c->Update(charatest::kFrame);
        return c;
    }

    // Every cell of the rectangle holding the identifier.
    Cells cellsOf(const CHARA_ID& id, int colFrom, int colTo, int rowFrom, int rowTo)
    {
        // charasOn returns null for a cell with nobody on it, so the pointer is tested before the
        // lookup.
        Cells cells;
        for (int c = colFrom; c <= colTo; ++c)
            for (int r = rowFrom; r <= rowTo; ++r)
                if (const auto* ids = grid().charasOn(c, r); ids && ids->count(id))
                    cells.insert({c, r});
        return cells;
    }

    Cells mapBlocked(int colFrom, int colTo, int rowFrom, int rowTo)
    {
        Cells cells;
        for (int c = colFrom; c <= colTo; ++c)
            for (int r = rowFrom; r <= rowTo; ++r)
                if (CGameMap::instance()->isBlockByColAndRow(c, r, true))
                    cells.insert({c, r});
        return cells;
    }
};

TEST(CharaId, OrdersByTypeThenSignedIndex)
{
    EXPECT_LT(CHARA_ID(1, 5), CHARA_ID(2, -7));
    EXPECT_LT(CHARA_ID(2, -7), CHARA_ID(2, 0));
    // An unsigned comparison of the index would put INT64_MIN below -1 as well, but it would fail
    // the line above, where -7 must come before 0.
    EXPECT_LT(CHARA_ID(2, INT64_MIN), CHARA_ID(2, -1));
    EXPECT_FALSE(CHARA_ID(3, 4) < CHARA_ID(3, 4));
    EXPECT_EQ(CHARA_ID(3, 4), CHARA_ID(3, 4));
    const std::set<CHARA_ID> ids{{3, 4}, {3, 4}, {1, 9}};
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.begin()->type, 1);
}

TEST_F(CharaGrid, TheDefaultFootprintCoversTheStandingTileAndTwoAboveAndBlocksOnlyTheStandingTile)
{
    CBaseChara* c = chara(3, 1, 10, 20);
    EXPECT_EQ(cellsOf(c->GetCharaID(), 0, 39, 0, 29), (Cells{{10, 20}, {10, 19}, {10, 18}}));
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), (Cells{{10, 20}}));
}

TEST_F(CharaGrid, FootprintsSpanColumnsRightAndRowsUp)
{
    CBaseChara* c = chara(3, 1, 10, 20);
    // Rows count upwards from the standing tile: columns -1 to 1 and rows 0 to 1 at (10, 20) give
    // columns 9 to 11 on rows 20 and 19. Only the standing row blocks the map.
    c->SetGridBound(-1, 0, 1, 1);
    EXPECT_EQ(cellsOf(c->GetCharaID(), 0, 39, 0, 29), (Cells{{9, 20}, {10, 20}, {11, 20}, {9, 19}, {10, 19}, {11, 19}}));
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), (Cells{{9, 20}, {10, 20}, {11, 20}}));
    int colFrom = 0, rowFrom = 0, colTo = 0, rowTo = 0;
    c->GetGridBound(colFrom, rowFrom, colTo, rowTo);
    EXPECT_EQ(std::vector<int>({colFrom, rowFrom, colTo, rowTo}), std::vector<int>({-1, 0, 1, 1}));
}

TEST_F(CharaGrid, TheLargeShapeIsTwoFixedBlocksAllBlockingTheMap)
{
    CBaseChara* c = chara(3, 1, 10, 20);
    // Four times -1 selects the large shape instead of being read as offsets.
    c->SetGridBound(-1, -1, -1, -1);
    Cells expected;
    // Columns 8 to 12 on rows 17 to 20, which is 5 * 4 = 20 cells.
    for (int i = -2; i <= 2; ++i)
        for (int j = 0; j <= 3; ++j)
            expected.insert({10 + i, 20 - j});
    // Columns 12 to 16 on rows 21 to 24, because subtracting a negative j goes down the map. This
    // block shares no cell with the first, hence the 40 below.
    for (int i = 2; i <= 6; ++i)
        for (int j = -4; j <= -1; ++j)
            expected.insert({10 + i, 20 - j});
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(cellsOf(c->GetCharaID(), 0, 39, 0, 29), expected);
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), expected);
    c->SetGridBound(0, 0, 0, 2);
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), (Cells{{10, 20}}));
}

TEST_F(CharaGrid, SetGridBoundMovesARegisteredCharacterOnlyStoresForAnUnregisteredOne)
{
    CBaseChara* c = chara(3, 1, 10, 20);
    c->SetUpdateGridState(false);
    // With grid updates off the new bounds are stored, but the cells taken under the old ones stay
    // as they were.
    c->SetGridBound(0, 0, 0, 0);
    EXPECT_EQ(cellsOf(c->GetCharaID(), 0, 39, 0, 29), (Cells{{10, 20}, {10, 19}, {10, 18}}));
    EXPECT_EQ(c->gridRowTo, 0);
    c->SetUpdateGridState(true);
    c->SetGridBound(0, 0, 1, 0);
    // The old cells are removed by the stored bounds, which by now cover (10, 20) alone. Rows 19
    // and 18 from the first footprint therefore stay, next to the new cells (10, 20) and (11, 20).
    EXPECT_EQ(cellsOf(c->GetCharaID(), 0, 39, 0, 29), (Cells{{10, 19}, {10, 18}, {11, 20}, {10, 20}}));
}

TEST_F(CharaGrid, MovingCharactersCarryTheirCellsAndTheLastToLeaveOpensTheMap)
{
    CBaseChara* a = chara(3, 1, 10, 20);
    CBaseChara* b = chara(3, 2, 10, 20);
    a->RunToTile(12, 20);
    charatest::runUntilStopped(*a);
    EXPECT_EQ(cellsOf(a->GetCharaID(), 0, 39, 0, 29), (Cells{{12, 20}, {12, 19}, {12, 18}}));
    // Tile (10, 20) stays blocked after the first character has left because the second still
    // stands there.
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), (Cells{{10, 20}, {12, 20}}));
    b->removeFromParent();
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), (Cells{{12, 20}}));
    EXPECT_EQ(grid().charasOn(10, 20), nullptr);
}

TEST_F(CharaGrid, ACharacterPlacedElsewhereAndRemovedBeforeTheNextFrameLeavesNoCells)
{
    CBaseChara* c = chara(3, 1, 5, 5);
    // No update follows, so the grid still holds the cells around (5, 5) while the character's
    // position is already (9, 9). Removal has to clear the cells it was registered on, not those
    // of its present position.
    c->SetTilePos(9, 9);
    c->removeFromParent();
    EXPECT_EQ(cellsOf(CHARA_ID(3, 1), 0, 39, 0, 29), Cells{});
    EXPECT_EQ(mapBlocked(0, 39, 0, 29), Cells{});
}

TEST_F(CharaGrid, ACharacterRegistersOnItsFirstFrameAndNotWhenTurnedOff)
{
    CBaseChara* placed = spawn(centre(4), centre(4));
    EXPECT_EQ(grid().charasOn(4, 4), nullptr);
    placed->Update(charatest::kFrame);
    ASSERT_NE(grid().charasOn(4, 4), nullptr);

    auto* role = new CBaseChara();
    world.scene->addChild(role);
    // The scene holds its own reference after addChild, so this gives up the one from new and
    // leaves the scene as owner.
    role->release();
    role->SetCharTypeID(CHARA_ID::kRoleType);
    role->SetUpdateGridState(false);
    role->SetTilePos(7, 7);
    role->Update(charatest::kFrame);
    EXPECT_EQ(grid().charasOn(7, 7), nullptr);
}

TEST_F(CharaGrid, SingleCellQueryCopiesUpToTheCapacity)
{
    chara(4, 2, 5, 5);
    chara(2, 9, 5, 5);
    chara(2, 3, 5, 5);
    CHARA_ID out[4];
    // The count argument goes in as the capacity of the array and comes back as the number of
    // identifiers written. An empty cell and a negative tile both give 0.
    const struct {
        int col, row, capacity, count;
    } cases[] = {{5, 5, 4, 3}, {5, 5, 2, 2}, {5, 5, 0, 0}, {6, 5, 4, 0}, {-1, 5, 4, 0}, {5, -1, 4, 0}};
    for (const auto& k : cases) {
        int count = k.capacity;
        grid().getRoleArrayByColAndRow(k.col, k.row, out, count);
        EXPECT_EQ(count, k.count) << k.col << "," << k.row << " cap " << k.capacity;
    }
    int count = 4;
    // Row 4 lies within the default footprint of characters standing on row 5, so it lists the
    // same three. They come in identifier order, not in the order they were added.
    grid().getRoleArrayByColAndRow(5, 4, out, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[0], CHARA_ID(2, 3));
    EXPECT_EQ(out[1], CHARA_ID(2, 9));
    EXPECT_EQ(out[2], CHARA_ID(4, 2));
}

TEST_F(CharaGrid, ManyCellQueryPrefersThePriorityTypesOfItsMode)
{
    // The types along the row are 3, 2, 5 and 4, and the scan meets them in that order; the
    // expected sets below depend on it.
    chara(3, 1, 2, 2);
    chara(2, 1, 3, 2);
    chara(5, 1, 4, 2);
    chara(4, 1, 5, 2);
    const std::vector<CCharaGridMgr::Cell> cells{{2, 2}, {3, 2}, {4, 2}, {5, 2}};
    const struct {
        std::vector<CCharaGridMgr::Cell> cells;
        int cap, mode;
        std::set<CHARA_ID> expected;
    } cases[] = {
        // Type 3 enters and is evicted; type 2 is a priority of mode 0 and ends the scan.
        {{{2, 2}, {3, 2}}, 1, 0, {{2, 1}}},
        {cells, 1, 0, {{2, 1}}},
        // Type 2 is no priority of mode 1: the scan goes on to type 4.
        {cells, 1, 1, {{4, 1}}},
        {cells, 2, 1, {{4, 1}, {5, 1}}},
        // Other modes never stop early: each full set makes room again.
        {cells, 2, 2, {{5, 1}}},
        {cells, 10, 0, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        // The same character on several cells counts once.
        {{{2, 2}, {2, 1}, {2, 0}}, 5, 0, {{3, 1}}},
        {{}, 3, 0, {}},
    };
    for (const auto& k : cases) {
        std::set<CHARA_ID> out;
        int count = k.cap;
        grid().getRoleArrayCRVector(k.cells, out, count, k.mode);
        EXPECT_EQ(out, k.expected) << "cap " << k.cap << " mode " << k.mode;
        // The count can end below the capacity even with more characters on the cells: mode 2 with
        // room for two returns one of the four.
        EXPECT_EQ(count, static_cast<int>(out.size()));
    }
}

TEST_F(CharaGrid, UseBlocksCountReservationsInStepsOf25)
{
    grid().AddUseBlockCR(3, 4);
    grid().AddUseBlockCR(3, 4);
    EXPECT_EQ(grid().GetUseBlockValueCR(3, 4), 50);
    grid().DecUseBlockCR(3, 4);
    EXPECT_EQ(grid().GetUseBlockValueCR(3, 4), 25);
    grid().DecUseBlockCR(3, 4);
    EXPECT_EQ(grid().GetUseBlockValueCR(3, 4), 0);
    // Releasing at 0 must leave 0. If it went to -25, the next reservation would give 0 and not
    // 25.
    grid().DecUseBlockCR(3, 4);
    grid().AddUseBlockCR(3, 4);
    EXPECT_EQ(grid().GetUseBlockValueCR(3, 4), 25);
    EXPECT_EQ(grid().GetUseBlockValueCR(4, 3), 0);
    grid().ClearAllUseBlock();
    EXPECT_EQ(grid().GetUseBlockValueCR(3, 4), 0);
}

TEST_F(CharaGrid, AFreshGridAfterDestroy)
{
    chara(3, 1, 5, 5);
    grid().AddUseBlockCR(1, 1);
    CCharaGridMgr::Destroy();
    // Instance() creates a new grid after Destroy, so a reference taken earlier must not be kept.
    // The character is still in the scene but is not listed in the new grid.
    EXPECT_EQ(grid().charasOn(5, 5), nullptr);
    EXPECT_EQ(grid().GetUseBlockValueCR(1, 1), 0);
}

// A cell is its key (col + row * 10000): pairs of one key name one cell, whether it lies on the
// map, off its edges or at negative tiles; cells far apart keep their occupants while more are added.
TEST_F(CharaGrid, CellsAreTheirKeysOnAndOffTheMap)
{
    struct Case {
        int col, row, aliasCol, aliasRow;
    };
    // The last two numbers name the same key in another way: (-1, 5) is -1 + 50000 = 49999, as is
    // (9999, 4) with 9999 + 40000; (-3, 0) and (9997, -1) both give -3.
    const Case cases[] = {
        {0, 0, 0, 0},          {2, 3, 2, 3},         {1023, 1023, 1023, 1023}, {1024, 0, 1024, 0},
        {-1, 5, 9999, 4},      {-3, 0, 9997, -1},    {5, 1500, 5, 1500},       {0, -1, -10000, 0},
        {9999, 0, -1, 1},      {40, 7, 40, 7},
    };
    CBaseChara* kept = chara(3, 99, 2, 3);
    kept->SetGridBound(0, 0, 0, 0);
    CBaseChara* probe = chara(3, 1, 20, 20);
    probe->SetGridBound(0, 0, 0, 0);
    // From here on only the explicit add and remove calls move the probe; the next line takes away
    // the cell it got on its first update. With a footprint of one tile, each call touches one
    // cell.
    probe->SetUpdateGridState(false);
    grid().removeRoleByColAndRow(probe, 20, 20);
    for (const Case& c : cases) {
        grid().addRoleByColAndRow(probe, c.col, c.row);
        const auto* ids = grid().charasOn(c.aliasCol, c.aliasRow);
        ASSERT_NE(ids, nullptr) << c.col << "," << c.row;
        EXPECT_TRUE(ids->count(probe->GetCharaID())) << c.col << "," << c.row;
        ASSERT_NE(grid().charasOn(2, 3), nullptr) << c.col << "," << c.row;
        EXPECT_TRUE(grid().charasOn(2, 3)->count(kept->GetCharaID())) << c.col << "," << c.row;
        // Removing through the other name has to empty the cell that was filled through the first.
        grid().removeRoleByColAndRow(probe, c.aliasCol, c.aliasRow);
        // On (2, 3) the kept character remains, so that cell is not expected to be empty.
        if (c.col != 2 || c.row != 3) {
            EXPECT_EQ(grid().charasOn(c.col, c.row), nullptr) << c.col << "," << c.row;
        }
    }
    EXPECT_EQ(grid().charasOn(3, 3), nullptr);
}

TEST_F(CharaGrid, NullCharactersAreIgnored)
{
    grid().addRoleByColAndRow(nullptr, 1, 1);
    grid().refreshRoleGrid(nullptr, 1, 1, 2, 2);
    grid().removeRoleByColAndRow(nullptr, 1, 1);
    EXPECT_EQ(grid().charasOn(1, 1), nullptr);
    EXPECT_EQ(grid().charasOn(2, 2), nullptr);
}

} // namespace
