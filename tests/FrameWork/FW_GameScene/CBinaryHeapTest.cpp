#include "FrameWork/FW_GameScene/CBinaryHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// Nodes with the given f values, their columns numbering them in push order.
std::deque<CAstarNode> nodesWith(const std::vector<int>& fs)
{
    std::deque<CAstarNode> nodes;
    for (size_t i = 0; i < fs.size(); ++i) {
        nodes.emplace_back();
        nodes.back().init(static_cast<int>(i), 0, 0);
        nodes.back().f = fs[i];
    }
    return nodes;
}

TEST(CBinaryHeap, PopsInAscendingF)
{
    for (const std::vector<int>& fs : {std::vector<int>{5}, {3, 1, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {24, 10, 38, 10, 14, 52, 0, 24},
                                       {1, 1, 1, 1, 0}}) {
        std::deque<CAstarNode> nodes = nodesWith(fs);
        CBinaryHeap heap;
        for (CAstarNode& node : nodes)
            heap.push(&node);
        EXPECT_EQ(heap.getSize(), static_cast<int>(fs.size()));
        std::vector<int> popped;
        while (CAstarNode* node = heap.pop())
            popped.push_back(node->f);
        std::vector<int> sorted = fs;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(popped, sorted);
        EXPECT_TRUE(heap.empty());
    }
}

// Equal f values come out in the order the sift rules give: a node passes a parent only when
// strictly smaller, and the left child wins ties on the way down.
TEST(CBinaryHeap, TiesFollowTheSiftRules)
{
    std::deque<CAstarNode> nodes = nodesWith({10, 10, 10, 10});
    CBinaryHeap heap;
    for (CAstarNode& node : nodes)
        heap.push(&node);
    // Slots [0 1 2 3]; pop 0 -> last (3) to the root, its children 1, 2 are not smaller: [3 1 2];
    // pop 3 -> [2 1]; pop 2 -> [1].
    std::vector<int> order;
    while (CAstarNode* node = heap.pop())
        order.push_back(node->col);
    EXPECT_EQ(order, (std::vector<int>{0, 3, 2, 1}));
}

TEST(CBinaryHeap, ClearResetsItsNodesAndKeepsWorking)
{
    std::deque<CAstarNode> nodes = nodesWith({4, 2});
    nodes[0].value = 1;
    nodes[0].listState = CAstarNode::kOpen;
    CBinaryHeap heap;
    heap.push(&nodes[0]);
    heap.push(&nodes[1]);
    heap.clear(false);
    EXPECT_EQ(heap.getSize(), 0);
    EXPECT_EQ(heap.pop(), nullptr);
    EXPECT_EQ(nodes[0].f, 0);
    EXPECT_EQ(nodes[0].listState, CAstarNode::kUntouched);
    EXPECT_EQ(nodes[0].value, 1);
    heap.push(&nodes[0]);
    heap.clear(true);
    EXPECT_EQ(nodes[0].value, 0);
}

} // namespace
