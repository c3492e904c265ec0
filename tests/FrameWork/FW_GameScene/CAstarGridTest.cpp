/*
 * Checks the grid under the path finder: the value of each tile, the occupancy mark laid over it,
 * the numbered blocks that are switched on and off, and the test that turns these into blocked or
 * free. Grids come from a flat array given to init, row after row, or from text through
 * testgrid::load. Both start from a clean state, so marks and open blocks have to be set after
 * them.
 */
#include "FrameWork/FW_GameScene/CAstar.h"

#include "AstarGrid.h"

#include <gtest/gtest.h>

namespace {

TEST(CAstarNode, ResetKeepsTheGridUnlessAllAndInitStoresThePlace)
{
    CAstarNode parent;
    CAstarNode node;
    node.init(3, 4, 7);
    node.dynamicValue = 1;
    node.f = 24;
    node.g = 14;
    node.h = 10;
    node.listState = CAstarNode::kOpen;
    node.parent = &parent;
    // Clears what a search leaves behind, the costs, the list state and the parent, and keeps the
    // tile's value and occupancy for the next search.
    node.reset(false);
    EXPECT_EQ(node.value, 7);
    EXPECT_EQ(node.dynamicValue, 1);
    EXPECT_EQ(node.f + node.g + node.h + node.listState, 0);
    EXPECT_EQ(node.parent, nullptr);
    // Clears the value and occupancy as well, but not the column and row, which belong to the
    // node's place in the grid.
    node.reset(true);
    EXPECT_EQ(node.value, 0);
    EXPECT_EQ(node.dynamicValue, 0);
    EXPECT_EQ(node.col, 3);
    EXPECT_EQ(node.row, 4);
}

TEST(CAstarNode, AlphaAndMaskValues)
{
    struct Case {
        int value;
        bool alpha;
        bool mask;
    };
    // Of these values only 2 is alpha, and 399 and 400 sit on either side of the lower bound for
    // masks.
    for (const Case& c : {Case{0, false, false}, Case{2, true, false}, Case{3, false, false}, Case{399, false, false},
                          Case{400, false, true}, Case{977, false, true}}) {
        CAstarNode node;
        node.init(0, 0, c.value);
        EXPECT_EQ(node.isAlpha(), c.alpha) << c.value;
        EXPECT_EQ(node.isMask(), c.mask) << c.value;
    }
}

TEST(CAstarGrid, NodesAreRowMajorAndNoneOutsideTheGrid)
{
    CAstar astar;
    // Each value equals its own index, so a value read back shows which node was reached: (1, 1)
    // is 1 * 3 + 1 = 4.
    const int values[] = {0, 1, 2, 3, 4, 5};
    astar.init(values, 3, 2);
    EXPECT_EQ(astar.getMaxGridCol(), 3);
    EXPECT_EQ(astar.getMaxGridRow(), 2);
    EXPECT_EQ(astar.getGridValueByColAndRow(2, 0), 2);
    EXPECT_EQ(astar.getGridValueByColAndRow(0, 1), 3);
    const CAstarNode* node = astar.getNodeByColAndRow(1, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->col, 1);
    EXPECT_EQ(node->row, 1);
    EXPECT_EQ(node->value, 4);
    EXPECT_EQ(astar.getGridNodeByTilePos(1, 1), node);
    EXPECT_EQ(astar.getGridNodeByPos(63, 32), node);
    // Each place lies just outside an edge. (3, 0) would be index 3 in the flat order, which is
    // the node of (0, 1), so the column has to be checked and not the index alone.
    for (auto [col, row] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {3, 2}}) {
        EXPECT_EQ(astar.getNodeByColAndRow(col, row), nullptr) << col << "," << row;
        EXPECT_EQ(astar.getGridValueByColAndRow(col, row), 0);
        // Writes outside the grid must be ignored, just as reads there give null or 0.
        astar.setGridByColAndRow(col, row, 9);
        astar.setDynamicGridByColAndRow(col, row, 1);
    }
}

TEST(CAstarGrid, ReinitialisingReusesNodesAndResetsEverything)
{
    CAstar astar;
    testgrid::load(astar, {"....", "....", "....", "...."});
    const CAstarNode* first = astar.getNodeByColAndRow(0, 0);
    astar.orDynamicGridByColAndRow(0, 0, 1);
    astar.SetDynamicBlockState(3, true);
    // Shrinks 16 tiles to 2 x 3. The old node of (2, 0) must no longer be found, and (1, 2) is now
    // index 5, which was (1, 1) in the grid four wide, so places are stored anew.
    testgrid::load(astar, {"#.", ".#", "#."});
    EXPECT_EQ(astar.getNodeByColAndRow(0, 0), first);
    EXPECT_EQ(astar.getNodeByColAndRow(0, 0)->dynamicValue, 0);
    EXPECT_FALSE(astar.isDynamicBlockOpen(3));
    EXPECT_EQ(astar.getNodeByColAndRow(2, 0), nullptr);
    const CAstarNode* node = astar.getNodeByColAndRow(1, 2);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->col, 1);
    EXPECT_EQ(node->row, 2);
    EXPECT_EQ(node->value, 0);
    EXPECT_EQ(astar.getGridValueByColAndRow(1, 1), 1);
    // Grows to 30 tiles, more than the first grid had, and the wall at (1, 1) must be gone.
    testgrid::load(astar, {"......", "......", "......", "......", "......"});
    EXPECT_EQ(astar.getNodeByColAndRow(5, 4)->col, 5);
    EXPECT_EQ(astar.getGridValueByColAndRow(1, 1), 0);
}

TEST(CAstarGrid, ValuesAndOccupancyChangeInPlace)
{
    CAstar astar;
    testgrid::load(astar, {"###", "###"});
    astar.setGridByColAndRow(1, 0, 105);
    EXPECT_EQ(astar.getGridValueByColAndRow(1, 0), 105);
    astar.clearAllNodeData();
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(astar.getGridValueByColAndRow(col, 1), 0);
    astar.setDynamicGridByColAndRow(2, 1, 1);
    // Adds a mark to those present, 1 | 2 = 3, where the set call replaces them.
    astar.orDynamicGridByColAndRow(2, 1, 2);
    EXPECT_EQ(astar.getNodeByColAndRow(2, 1)->dynamicValue, 3);
    astar.setDynamicGridByColAndRow(2, 1, 0);
    EXPECT_EQ(astar.getNodeByColAndRow(2, 1)->dynamicValue, 0);
}

TEST(CAstarGrid, BlockingTest)
{
    CAstar astar;
    const int values[] = {0, 1, 2, 99, 105, 105, 106, 400};
    astar.init(values, 8, 1);
    astar.setDynamicGridByColAndRow(2, 0, 1);
    astar.setDynamicGridByColAndRow(3, 0, 3); // two or-ed marks: not a character standing there
    astar.SetDynamicBlockState(5, true);
    struct Case {
        int col;
        bool plain;
        bool withOccupancy;
    };
    // Occupancy blocks only when asked for and only when the mark is exactly 1, as in column 2.
    // The open block 5 closes the 105 in column 4 but not the 106 in column 6; alpha, 99 and 400
    // do not block.
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, false, true}, Case{3, false, false},
                          Case{4, true, true}, Case{6, false, false}, Case{7, false, false}}) {
        const CAstarNode* node = astar.getNodeByColAndRow(c.col, 0);
        EXPECT_EQ(astar.isBlockNode(node, false), c.plain) << c.col;
        EXPECT_EQ(astar.isBlockNode(node, true), c.withOccupancy) << c.col;
    }
    // No node counts as blocked, so a lookup outside the grid acts like a wall.
    EXPECT_TRUE(astar.isBlockNode(nullptr, false));
}

TEST(CAstarGrid, DynamicBlocksSwitchTheirCells)
{
    CAstar astar;
    const int values[] = {105};
    astar.init(values, 1, 1);
    const CAstarNode* cell = astar.getNodeByColAndRow(0, 0);
    EXPECT_FALSE(astar.isBlockNode(cell, false));
    astar.SetDynamicBlockState(5, true);
    // Opening twice is not counted: a single close is enough below.
    astar.SetDynamicBlockState(5, true);
    EXPECT_TRUE(astar.isDynamicBlockOpen(5));
    EXPECT_TRUE(astar.isBlockNode(cell, false));
    astar.SetDynamicBlockState(4, true);
    astar.CloseAllDynamicBlock();
    EXPECT_FALSE(astar.isDynamicBlockOpen(4));
    EXPECT_FALSE(astar.isBlockNode(cell, false));
    astar.SetDynamicBlockState(5, true);
    astar.SetDynamicBlockState(5, false);
    EXPECT_FALSE(astar.isBlockNode(cell, false));
}

TEST(CAstarGrid, TileAndPixelConversions)
{
    EXPECT_EQ(CAstar::getTilePoint(63, 64), engine::Vec2(1, 2));
    EXPECT_EQ(CAstar::getTilePoint(-5, 31), engine::Vec2(0, 0)); // integer division truncates toward zero
    // Truncation makes tile 0 wider than the others: it takes pixels -31 to 31, and tile -1 begins
    // at -32.
    EXPECT_EQ(CAstar::getTilePoint(-40, 0), engine::Vec2(-1, 0));
    EXPECT_EQ(CAstar::getPixelPoint(3, -1), engine::Vec2(96, -32));
}

} // namespace
