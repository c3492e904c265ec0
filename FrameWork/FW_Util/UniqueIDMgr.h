#pragma once
// Hands out small integer ids from a fixed range, cycling and skipping the ids still in use.

#include <cstdint>
#include <set>

class CUniqueIDMgr {
public:
    // GetUniqueID's answer when every id of the range is in use.
    static constexpr int NO_FREE_ID = -1;

    CUniqueIDMgr(int32_t minId, int32_t maxId);

    // The next free id from the cursor on, wrapping from maxId to minId. After one full pass over
    // the range without a free id it answers NO_FREE_ID and marks nothing.
    int GetUniqueID();
    // Marks id used and moves the cursor back to minId; false when it was already in use.
    bool AddUniqueID(int32_t id);
    void RemoveUniqueID(int32_t id) { _used.erase(id); }
    bool IsExsitUniqueID(int32_t id) const { return _used.count(id) > 0; }
    void RemoveAllUniqueID() { _used.clear(); }

private:
    int32_t nextCandidate();

    int32_t _minId, _maxId;
    std::set<int32_t> _used;
    int32_t _cursor; // the next id to try
};
