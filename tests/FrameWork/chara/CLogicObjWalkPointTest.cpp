#include "CharaFixture.h"

#include "FrameWork/chara/CLogicObj.h"

namespace {

using charatest::centre;

class LogicObjWalkPoint : public CharaFixture {
protected:
    CLogicObj* onTile(int col, int row) { return spawn<CLogicObj>(centre(col), centre(row)); }
    int reservations(int col, int row) { return CCharaGridMgr::Instance()->GetUseBlockValueCR(col, row); }

    // Blocks every tile of the square from `from` to `to` (inclusive) on an open map.
    static void blockSquare(int from, int to, const std::vector<std::pair<int, int>>& keepOpen = {})
    {
        std::vector<std::string> rows = charatest::openMap();
        for (int r = from; r <= to; ++r)
            for (int c = from; c <= to; ++c)
                rows[r][c] = '#';
        for (const auto& [c, r] : keepOpen)
            rows[r][c] = '.';
        charatest::loadGrid(rows);
    }
};

TEST_F(LogicObjWalkPoint, AFreeTargetIsReservedItself)
{
    CLogicObj* a = onTile(5, 5);
    EXPECT_EQ(a->GetBestWalkPoint({10, 10}, 2, false), engine::Vec2(10, 10));
    EXPECT_EQ(reservations(10, 10), 25);
    EXPECT_EQ(a->reservedCol, 10);
}

TEST_F(LogicObjWalkPoint, AReservedTargetSendsTheNextCharacterToTheFirstFreeCellOnItsSide)
{
    const struct {
        int col, row;
        engine::Vec2 expected;
    } cases[] = {{5, 5, {9, 9}}, {15, 15, {11, 11}}, {15, 5, {11, 9}}, {5, 15, {9, 11}}, {10, 10, {9, 9}}};
    for (const auto& k : cases) {
        CCharaGridMgr::Instance()->ClearAllUseBlock();
        onTile(0, 0)->GetBestWalkPoint({10, 10}, 1, false);
        CLogicObj* b = onTile(k.col, k.row);
        EXPECT_EQ(b->GetBestWalkPoint({10, 10}, 1, false), k.expected) << k.col << "," << k.row;
        EXPECT_EQ(reservations(int(k.expected.x), int(k.expected.y)), 25);
    }
}

TEST_F(LogicObjWalkPoint, RangeOneScansTheTargetAndItsThreeNeighboursTowardTheCharacter)
{
    // Around the target (10, 10) only (9, 9), (9, 10) and (10, 9) are blocked; the free cells
    // beyond them are not part of the scan.
    std::vector<std::string> rows = charatest::openMap();
    rows[9][9] = rows[10][9] = rows[9][10] = '#';
    charatest::loadGrid(rows);
    for (int range : {1, 0, -3}) {
        CCharaGridMgr::Instance()->ClearAllUseBlock();
        onTile(20, 20)->GetBestWalkPoint({10, 10}, 1, false);
        CLogicObj* b = onTile(2, 2);
        EXPECT_EQ(b->GetBestWalkPoint({10, 10}, range, false), engine::Vec2(10, 10)) << range;
        EXPECT_EQ(reservations(10, 10), 50);
    }
}

TEST_F(LogicObjWalkPoint, RangesAboveFiveScanFive)
{
    // Everything within five tiles of the target is blocked; the free ring six tiles out is
    // never reached, so the first scanned cell (on the character's side) wins the tie.
    blockSquare(5, 15);
    for (int range : {5, 9}) {
        CCharaGridMgr::Instance()->ClearAllUseBlock();
        CLogicObj* b = onTile(2, 2);
        EXPECT_EQ(b->GetBestWalkPoint({10, 10}, range, false), engine::Vec2(5, 5)) << range;
    }
}

TEST_F(LogicObjWalkPoint, TheCheapestCellWinsAndTiesGoToTheFirstScanned)
{
    blockSquare(5, 15, {{14, 14}});
    // Only (14, 14) is open within range; the character stands up-left, so the scan ends there.
    CLogicObj* b = onTile(2, 2);
    EXPECT_EQ(b->GetBestWalkPoint({10, 10}, 5, false), engine::Vec2(14, 14));
}

TEST_F(LogicObjWalkPoint, AvoidingTheCentreSkipsAFreeTarget)
{
    CLogicObj* a = onTile(5, 5);
    EXPECT_EQ(a->GetBestWalkPoint({10, 10}, 1, true), engine::Vec2(9, 9));
    EXPECT_EQ(reservations(10, 10), 0);
}

TEST_F(LogicObjWalkPoint, ReservationsAreReleasedByStopTheNextRequestAndDestruction)
{
    CLogicObj* a = onTile(5, 5);
    a->GetBestWalkPoint({10, 10}, 1, false);
    a->GetBestWalkPoint({12, 12}, 1, false);
    EXPECT_EQ(reservations(10, 10), 0);
    EXPECT_EQ(reservations(12, 12), 25);
    a->Stop();
    EXPECT_EQ(reservations(12, 12), 0);
    EXPECT_EQ(a->reservedCol, 0);
    a->GetBestWalkPoint({14, 14}, 1, false);
    a->removeFromParent();
    EXPECT_EQ(reservations(14, 14), 0);
    // A reset forgets the reservation, so it gives the tile back first.
    CLogicObj* b = onTile(5, 5);
    b->GetBestWalkPoint({16, 16}, 1, false);
    b->Init();
    EXPECT_EQ(reservations(16, 16), 0);
    EXPECT_EQ(b->reservedCol, 0);
}

TEST_F(LogicObjWalkPoint, CellCostsCountWallsStandingCharactersAndReservations)
{
    std::vector<std::string> rows = charatest::openMap();
    rows[3][3] = '#';
    charatest::loadGrid(rows);
    CBaseChara* standing = spawn(centre(6), centre(6));
    standing->Update(charatest::kFrame);
    CLogicObj* a = onTile(1, 1);
    CCharaGridMgr::Instance()->AddUseBlockCR(6, 6);
    const struct {
        int col, row, cost;
    } cases[] = {{2, 2, 0}, {3, 3, 1000}, {6, 6, 75}, {6, 5, 0}, {-1, 0, 1000}, {40, 0, 1000}};
    for (const auto& k : cases)
        EXPECT_EQ(a->CalcOnePointUBValue(k.col, k.row), k.cost) << k.col << "," << k.row;
}

} // namespace
