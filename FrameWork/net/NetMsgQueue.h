#pragma once
// A FIFO of whole messages whose slots keep their byte buffers, so that once it has held its
// longest backlog, queueing and taking messages allocates nothing.

#include "FrameWork/net/SNetMsg.h"

#include <cstddef>
#include <vector>

class NetMsgQueue {
public:
    // Copies the bytes into the next slot, reusing its buffer.
    void push(const char* bytes, int32_t length);
    // Moves the message into the next slot; the caller gets the slot's old buffer to reuse.
    void push(SNetMsg& message);
    // Moves the oldest message out into message (whose buffer goes back to the queue); false when
    // the queue is empty.
    bool pop(SNetMsg& message);
    const SNetMsg& front() const { return _slots[_head]; }
    void popFront();

    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    // Drops every message and the buffers with them (a backlog's memory is not kept past it).
    void clear();

private:
    SNetMsg& nextSlot();

    std::vector<SNetMsg> _slots;
    size_t _head = 0;
    size_t _count = 0;
};
