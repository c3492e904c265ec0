/*
 * Hands out ids from a closed range with a cursor that moves upward, wraps at the top and skips
 * ids in use. The tests follow the cursor through releases, ids added by hand and full ranges,
 * since its position decides which free id comes next.
 */
#include "FrameWork/FW_Util/UniqueIDMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> take(CUniqueIDMgr& ids, int n)
{
    std::vector<int> got;
    for (int i = 0; i < n; ++i)
        got.push_back(ids.GetUniqueID());
    return got;
}

TEST(CUniqueIDMgr, CountsUpAndAReleasedIdWaitsForTheCursor)
{
    CUniqueIDMgr ids(0, 99);
    EXPECT_EQ(take(ids, 3), (std::vector<int>{0, 1, 2}));
    ids.RemoveUniqueID(1);
    EXPECT_FALSE(ids.IsExsitUniqueID(1));
    // The cursor already stands at 3, so the released 1 is not taken until the search comes round
    // again.
    EXPECT_EQ(take(ids, 2), (std::vector<int>{3, 4}));
    ids.RemoveUniqueID(42); // not in use: ignored
    EXPECT_TRUE(ids.IsExsitUniqueID(4));
}

TEST(CUniqueIDMgr, WrapsAndSkipsUsedIds)
{
    CUniqueIDMgr ids(0, 4);
    EXPECT_EQ(take(ids, 4), (std::vector<int>{0, 1, 2, 3}));
    ids.RemoveUniqueID(0);
    ids.RemoveUniqueID(2);
    // 4 is free, then the cursor wraps: 0 free, 1 used, 2 free
    EXPECT_EQ(take(ids, 3), (std::vector<int>{4, 0, 2}));
}

TEST(CUniqueIDMgr, AddUniqueIdMarksAndRestartsTheSearchAtTheBottom)
{
    CUniqueIDMgr ids(0, 9);
    EXPECT_EQ(take(ids, 3), (std::vector<int>{0, 1, 2}));
    ids.RemoveUniqueID(0);
    EXPECT_TRUE(ids.AddUniqueID(5));
    EXPECT_FALSE(ids.AddUniqueID(5));
    // Adding 5 sent the search back to 0, which is free; 1 and 2 are still in use, so 3 and 4
    // follow.
    EXPECT_EQ(take(ids, 3), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(ids.GetUniqueID(), 6); // 5 was added by hand
}

TEST(CUniqueIDMgr, AFullRangeAnswersNoFreeIdAfterOnePass)
{
    CUniqueIDMgr ids(0, 2);
    EXPECT_EQ(take(ids, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ids.GetUniqueID(), CUniqueIDMgr::NO_FREE_ID);
    EXPECT_EQ(ids.GetUniqueID(), CUniqueIDMgr::NO_FREE_ID);
    for (int id : {0, 1, 2})
        EXPECT_TRUE(ids.IsExsitUniqueID(id));
    // the failed passes left the cursor where it was: the next free id is found in order
    ids.RemoveUniqueID(1);
    EXPECT_EQ(ids.GetUniqueID(), 1);
    ids.RemoveAllUniqueID();
    // Releasing everything does not move the cursor: it stood behind 1, so the order is 2, 0, 1.
    EXPECT_EQ(take(ids, 3), (std::vector<int>{2, 0, 1}));
}

TEST(CUniqueIDMgr, RangeAboveZeroStartsAtItsMinimum)
{
    CUniqueIDMgr ids(10, 12);
    EXPECT_EQ(take(ids, 4), (std::vector<int>{10, 11, 12, CUniqueIDMgr::NO_FREE_ID}));
}

} // namespace
