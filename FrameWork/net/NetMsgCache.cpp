/*
 * Keeps messages in a fixed ring and finds those that follow a given sequence number. Add fills
 * the slots in turn and, once full, overwrites the oldest and moves the start on, so ring order
 * stays the order of adding. After turns a difference of sequence numbers into a distance in
 * slots, which holds only while the numbers added are consecutive.
 */
#include "FrameWork/net/NetMsgCache.h"

#include <algorithm>
#include <cstring>

NetMsgCache::NetMsgCache() : _entries(std::make_unique<Entry[]>(kCapacity)) {}

void NetMsgCache::Add(int sequence, const char* bytes, uint32_t length)
{
    int position;
    if (_cacheCount < kCapacity) {
        position = (_cacheStart + _cacheCount) % kCapacity;
        ++_cacheCount;
    } else {
        position = _cacheStart;
        _cacheStart = (_cacheStart + 1) % kCapacity;
    }
    Entry& entry = _entries[position];
    entry.sequence = sequence;
    entry.length = static_cast<int32_t>(std::min<uint32_t>(length, kEntryBytes));
    std::memcpy(entry.bytes, bytes, static_cast<size_t>(entry.length));
}

void NetMsgCache::Clear()
{
    _cacheStart = 0;
    _cacheCount = 0;
}

NetMsgCache::Span NetMsgCache::After(int lastSeq) const
{
    if (lastSeq == 0 || _cacheCount == 0)
        return {};
    // 0 is not a number in the sequence, so 1 follows 255.
    const int next = lastSeq == 255 ? 1 : lastSeq + 1;
    const int oldest = _entries[_cacheStart].sequence;
    const int newestPos = (_cacheStart + _cacheCount - 1) % kCapacity;
    const int newest = _entries[newestPos].sequence;
    Span span;
    // Counted from the oldest when the ring does not wrap between it and next...
    if (next >= oldest) {
        if (next - oldest >= _cacheCount)
            return {};
        span = {(_cacheStart + next - oldest) % kCapacity, _cacheCount - (next - oldest)};
    }
    // ...and back from the newest when next lies after the wrap.
    if (newest >= next) {
        // With 250 to 255 and 1 to 4 kept, lastSeq 255 gives next 1 and k 3: the last four
        // entries.
        const int k = newest - next;
        if (k >= _cacheCount)
            return {};
        span = {(newestPos - k + kCapacity) % kCapacity, k + 1};
    }
    return span;
}
