/*
 * Checks a single character on a small tile map: its identity, its defaults and its ways of
 * moving. Movement tests load a grid of text rows, where '#' is a wall, before they spawn the
 * character, then give an order and step frames until it stops. The orders differ in how they
 * treat walls: one ignores them, one stops in front of them and one searches a way round.
 */
#include "CharaFixture.h"

namespace {

using charatest::centre;

class BaseChara : public CharaFixture {};

TEST_F(BaseChara, IdentityComparisons)
{
    CBaseChara* a = spawn(0, 0);
    CBaseChara* b = spawn(0, 0);
    a->SetCharTypeID(2);
    a->SetIndex(7);
    b->SetCharTypeID(2);
    b->SetIndex(7);
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(a->IsEqual(2, 7));
    EXPECT_FALSE(a->IsEqual(2, 8));
    EXPECT_FALSE(a->IsEqual(nullptr));
    EXPECT_TRUE(a->IsEqualCharType(2));
    // The sign counts: -7 is a different character from 7.
    b->SetIndex(-7);
    EXPECT_FALSE(a->IsEqual(b));
    EXPECT_EQ(a->GetCharaID(), CHARA_ID(2, 7));
    // This value does not fit in 32 bits, so it would come back changed if the index were narrowed
    // on the way.
    a->SetIndex(int64_t(1) << 40);
    EXPECT_EQ(a->GetIndex(), int64_t(1) << 40);
}

TEST_F(BaseChara, InitDefaults)
{
    CBaseChara* c = spawn(50, 50);
    c->SetCharTypeID(3);
    c->SetIndex(4);
    // Every value set here differs from its default, so the checks after Init cannot pass on
    // values that were simply left alone.
    c->SetGridBound(1, 1, 2, 2);
    c->SetUpdateGridState(false);
    c->SetMask(true);
    c->SetSpecialFlag(true);
    c->SetMoveSpeed(300);
    c->Init();
    EXPECT_EQ(c->GetCharTypeID(), -1);
    EXPECT_EQ(c->GetIndex(), -1);
    EXPECT_TRUE(c->updateGridState);
    int cf, rf, ct, rt;
    c->GetGridBound(cf, rf, ct, rt);
    EXPECT_EQ(std::vector<int>({cf, rf, ct, rt}), std::vector<int>({0, 0, 0, 2}));
    EXPECT_FALSE(c->isMask());
    EXPECT_FALSE(c->specialFlag);
    EXPECT_EQ(c->GetMoveSpeed(), 220);
}

TEST_F(BaseChara, RenderHooksAreEmptyAndTheWarFlagOnlyTurnsOn)
{
    CBaseChara* c = spawn(50, 50);
    EXPECT_FALSE(c->RunTo(100, 100, true));
    EXPECT_FALSE(c->IsInBound(0, 0));
    EXPECT_EQ(c->SetAction(3, false), 0);
    c->jumpTo(100, 100, 300);
    EXPECT_FALSE(c->isMoveing());
    c->SetWarFlag(false);
    // Passing false still sets the flag; the argument does not clear it.
    EXPECT_TRUE(c->warFlag);
    c->SetRenderLayer(3);
    EXPECT_EQ(c->GetRenderLayer(), 3);
}

TEST_F(BaseChara, RunToPosMovesStraightWithoutAWalkTestAndNotToItsOwnPosition)
{
    std::vector<std::string> rows = charatest::openMap();
    // The wall stands on the direct line from column 2 to column 8, so arriving shows that
    // RunToPos made no walk test.
    rows[2][5] = '#';
    charatest::loadGrid(rows);
    CBaseChara* c = spawn(centre(2), centre(2));
    EXPECT_FALSE(c->RunToPos(centre(2), centre(2)));
    ASSERT_TRUE(c->RunToPos(centre(8), centre(2)));
    charatest::runUntilStopped(*c);
    EXPECT_EQ(c->GetPos(), engine::Vec2(float(centre(8)), float(centre(2))));
    EXPECT_TRUE(c->RunToTile(3, 3));
    // 3 * 32 = 96: the order aims at the tile's corner, not at its centre.
    EXPECT_EQ(c->targetX, 96);
    EXPECT_EQ(c->targetY, 96);
}

TEST_F(BaseChara, StraightOrdersStopAtWallsAndFailWhenBoxedIn)
{
    std::vector<std::string> rows = charatest::openMap();
    // Walls off the eight tiles around (2, 2), leaving that tile open, while column 12 becomes a
    // wall across the whole map.
    for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 3; ++col)
            rows[r][col] = col == 2 && r == 2 ? '.' : '#';
    for (std::string& row : rows)
        row[12] = '#';
    charatest::loadGrid(rows);

    CBaseChara* boxed = spawn(centre(2), centre(2));
    EXPECT_FALSE(boxed->RunStraightToPos(centre(8), centre(8), true));
    EXPECT_FALSE(boxed->isMoveing());
    EXPECT_EQ(boxed->GetPos(), engine::Vec2(float(centre(2)), float(centre(2))));

    CBaseChara* c = spawn(centre(8), centre(5));
    ASSERT_TRUE(c->RunStraightToTile(20, 5));
    charatest::runUntilStopped(*c);
    // Column 11 is the last open tile before the wall, though the order was for column 20.
    EXPECT_EQ(c->tileCol, 11);
    EXPECT_EQ(c->tileRow, 5);
}

TEST_F(BaseChara, PathSearchOrdersWalkAroundWalls)
{
    std::vector<std::string> rows = charatest::openMap();
    // The wall covers rows 0 to 9 only, so the way from column 8 to 16 has to pass through row 10
    // or below.
    for (int r = 0; r < 10; ++r)
        rows[r][12] = '#';
    charatest::loadGrid(rows);
    CBaseChara* c = spawn(centre(8), centre(2));
    ASSERT_TRUE(c->RunAStarToTile(16, 2, false));
    EXPECT_GT(c->remainingPathPoints(), 0u);
    int frames = 0;
    // The frame limit ends the loop if the character never arrives; the tile check after it then
    // fails instead of the test hanging.
    while (c->isMoveing() && frames++ < 2000) {
        c->Update(charatest::kFrame);
        EXPECT_FALSE(CGameMap::instance()->isBlockByColAndRow(c->tileCol, c->tileRow, false));
    }
    EXPECT_EQ(c->GetTilePos(), engine::Vec2(16, 2));
    // Nowhere to go: no path, no movement.
    EXPECT_FALSE(c->RunAStarToPos(c->x, c->y, false));
}

TEST_F(BaseChara, ResumeMoveContinuesToTheSameTarget)
{
    CBaseChara* c = spawn(centre(2), centre(2));
    // With no earlier order there is no target, and nothing starts.
    c->ResumeMove();
    EXPECT_FALSE(c->isMoveing());
    c->RunToPos(centre(10), centre(2));
    for (int i = 0; i < 10; ++i)
        c->Update(charatest::kFrame);
    c->SetMoveSpeedAdd(2.0f);
    bool blocked = true;
    // Worked out before ResumeMove and from the same position, so it gives the end point that the
    // resumed walk should have.
    const std::vector<engine::Vec2> straight = CGameMap::instance()->findStraightPath(c->x, c->y, centre(10), centre(2), blocked);
    ASSERT_EQ(straight.size(), 1u);
    c->ResumeMove();
    EXPECT_TRUE(c->isMoveing());
    EXPECT_EQ(c->targetX, int(straight[0].x));
    // Microseconds per pixel at the new speed: the default 220 doubled is 440, and 1,000,000 / 440
    // = 2272.7, cut to 2272.
    EXPECT_EQ(c->usPerPixelX, 2272);
    charatest::runUntilStopped(*c);
    EXPECT_EQ(c->x, int(straight[0].x));
}

TEST_F(BaseChara, UpdateWithoutTimeOnlyPlacesTheNode)
{
    CBaseChara* c = spawn(centre(2), centre(2));
    c->SetPosType(1);
    c->RunToPos(centre(10), centre(2));
    c->Update(0);
    EXPECT_EQ(c->x, centre(2));
    EXPECT_EQ(c->getPosition(), engine::Vec2(float(centre(2)), float(centre(2))));
    // A frame of zero time does not register the character on the grid either.
    EXPECT_EQ(CCharaGridMgr::Instance()->charasOn(2, 2), nullptr);
}

} // namespace
