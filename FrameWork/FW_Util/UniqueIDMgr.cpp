#include "FrameWork/FW_Util/UniqueIDMgr.h"

// The cursor starts at minId, so a new manager hands out its range from the bottom.
CUniqueIDMgr::CUniqueIDMgr(int32_t minId, int32_t maxId) : _minId(minId), _maxId(maxId), _cursor(minId) {}

int32_t CUniqueIDMgr::nextCandidate()
{
    const int32_t candidate = _cursor;
    _cursor = candidate >= _maxId ? _minId : candidate + 1;
    return candidate;
}

int CUniqueIDMgr::GetUniqueID()
{
    // One pass visits every id of the range once and leaves the cursor where it started.
    const int64_t rangeSize = static_cast<int64_t>(_maxId) - _minId + 1;
    for (int64_t tried = 0; tried < rangeSize; ++tried) {
        const int32_t candidate = nextCandidate();
        if (_used.insert(candidate).second)
            return candidate;
    }
    return NO_FREE_ID;
}

bool CUniqueIDMgr::AddUniqueID(int32_t id)
{
    if (!_used.insert(id).second)
        return false;
    _cursor = _minId;
    return true;
}
