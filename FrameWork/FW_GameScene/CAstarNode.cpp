/*
 * Returns a tile to its unsearched state, or refills it completely for a new grid.
 */
#include "FrameWork/FW_GameScene/CAstarNode.h"

void CAstarNode::reset(bool all)
{
    f = 0;
    g = 0;
    h = 0;
    listState = kUntouched;
    parent = nullptr;
    if (all) {
        value = 0;
        dynamicValue = 0;
    }
}

void CAstarNode::init(int col_, int row_, int value_)
{
    reset(true);
    col = col_;
    row = row_;
    value = value_;
}
