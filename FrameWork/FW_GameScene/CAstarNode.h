#pragma once
// One tile of the walkability grid: its place, its value from the block file, the characters'
// occupancy mark, and the search state the path finder keeps in it between searches.

#include <cstdint>

class CAstarNode {
public:
    // Search list states.
    static constexpr int32_t kUntouched = 0;
    static constexpr int32_t kClosed = 1;
    static constexpr int32_t kOpen = 2;

    // Grid values with a meaning of their own.
    static constexpr int32_t kWalk = 0;
    static constexpr int32_t kBlock = 1;
    static constexpr int32_t kAlpha = 2;
    static constexpr int32_t kDynamicBlockFirst = 100;
    static constexpr int32_t kDynamicBlockLast = 399;
    static constexpr int32_t kMaskFirst = 400;

    int32_t col = 0;
    int32_t row = 0;
    int32_t value = 0;
    int32_t dynamicValue = 0; // occupancy: 0 free, 1 a character stands here
    int32_t f = 0;
    int32_t g = 0;
    int32_t h = 0;
    int32_t listState = kUntouched;
    CAstarNode* parent = nullptr;

    // Zeroes the search fields; with all, also the grid value and the occupancy.
    void reset(bool all);
    void init(int col, int row, int value);

    bool isAlpha() const { return value == kAlpha; }
    bool isMask() const { return value >= kMaskFirst; }
};
