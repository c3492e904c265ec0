#pragma once
// The search's open list: a min-heap on f over nodes it does not own.

#include "FrameWork/FW_GameScene/CAstarNode.h"

#include <cstddef>
#include <vector>

class CBinaryHeap {
public:
    void push(CAstarNode* node);
    // The node with the smallest f, removed; null when the heap is empty.
    CAstarNode* pop();
    int getSize() const { return static_cast<int>(_nodes.size()); }
    bool empty() const { return _nodes.empty(); }
    // Resets every node in the heap (reset(all)) and empties it; the storage is kept.
    void clear(bool all);

private:
    void moveUp(std::size_t slot);
    void moveDown(std::size_t slot);

    std::vector<CAstarNode*> _nodes;
};
