/*
 * Queues messages first in, first out in a ring that doubles when full. Pushing or popping a
 * message object swaps it with a slot, so the caller gets back whatever the slot held.
 */
#include "FrameWork/net/NetMsgQueue.h"

SNetMsg& NetMsgQueue::nextSlot()
{
    if (_count == _slots.size()) {
        // Full: unroll the ring into a larger one, oldest first.
        std::vector<SNetMsg> grown(_slots.empty() ? 16 : _slots.size() * 2);
        for (size_t i = 0; i < _count; ++i)
            swap(grown[i], _slots[(_head + i) % _slots.size()]);
        _slots.swap(grown);
        _head = 0;
    }
    // May still hold an earlier message, since popFront only moves the head; both pushes replace
    // it.
    SNetMsg& slot = _slots[(_head + _count) % _slots.size()];
    ++_count;
    return slot;
}

void NetMsgQueue::push(const char* bytes, int32_t length) { nextSlot().assign(bytes, length); }

void NetMsgQueue::push(SNetMsg& message) { swap(nextSlot(), message); }

bool NetMsgQueue::pop(SNetMsg& message)
{
    if (_count == 0)
        return false;
    swap(message, _slots[_head]);
    popFront();
    return true;
}

void NetMsgQueue::popFront()
{
    if (_count == 0)
        return;
    _head = (_head + 1) % _slots.size();
    --_count;
}

void NetMsgQueue::clear()
{
    // Gives the slots back too, so the next push starts again at 16.
    _slots.clear();
    _slots.shrink_to_fit();
    _head = 0;
    _count = 0;
}
