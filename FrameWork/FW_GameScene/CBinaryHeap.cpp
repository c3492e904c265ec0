#include "FrameWork/FW_GameScene/CBinaryHeap.h"

void CBinaryHeap::push(CAstarNode* node)
{
    _nodes.push_back(node);
    moveUp(_nodes.size() - 1);
}

CAstarNode* CBinaryHeap::pop()
{
    if (_nodes.empty())
        return nullptr;
    CAstarNode* root = _nodes.front();
    _nodes.front() = _nodes.back();
    _nodes.pop_back();
    if (!_nodes.empty())
        moveDown(0);
    return root;
}

void CBinaryHeap::clear(bool all)
{
    for (CAstarNode* node : _nodes)
        node->reset(all);
    _nodes.clear();
}

// Equal f stays below: a node only passes a parent with a strictly larger f.
void CBinaryHeap::moveUp(std::size_t slot)
{
    CAstarNode* node = _nodes[slot];
    while (slot > 0) {
        const std::size_t parent = (slot - 1) / 2;
        if (!(node->f < _nodes[parent]->f))
            break;
        _nodes[slot] = _nodes[parent];
        slot = parent;
    }
    _nodes[slot] = node;
}

// The left child wins ties; the move stops at the first child that is not strictly smaller.
void CBinaryHeap::moveDown(std::size_t slot)
{
    CAstarNode* node = _nodes[slot];
    const std::size_t size = _nodes.size();
    for (;;) {
        const std::size_t left = 2 * slot + 1;
        if (left >= size)
            break;
        const std::size_t right = left + 1;
        const std::size_t child = right < size && _nodes[right]->f < _nodes[left]->f ? right : left;
        if (!(_nodes[child]->f < node->f))
            break;
        _nodes[slot] = _nodes[child];
        slot = child;
    }
    _nodes[slot] = node;
}
