#pragma once
// The ring of the last 20 messages sent with the keep flag, replayed after a reconnect.

#include <cstdint>
#include <memory>

class NetMsgCache {
public:
    static constexpr int kCapacity = 20;
    static constexpr int kEntryBytes = 65536;

    struct Entry {
        int32_t sequence = 0;
        char bytes[kEntryBytes];
        int32_t length = 0;
    };
    // Ring positions first .. first + count - 1 (taken modulo the capacity).
    struct Span {
        int first = 0;
        int count = 0;
    };

    // Allocates every entry once.
    NetMsgCache();

    // Appends after the newest; when full, overwrites the oldest.
    void Add(int sequence, const char* bytes, uint32_t length);
    void Clear();
    // The kept messages that follow lastSeq, the last sequence number the server confirmed
    // (numbers run 1 to 255 and wrap). Empty for 0, for the newest, and for a number older than
    // the ring.
    Span After(int lastSeq) const;

    const Entry& At(int position) const { return _entries[position % kCapacity]; }
    int GetCount() const { return _cacheCount; }

private:
    std::unique_ptr<Entry[]> _entries;
    int _cacheStart = 0;
    int _cacheCount = 0;
};
