/*
 * Answers lookups over one dungeon's events and monster counts. Event lookups scan the list in
 * file order, while monster lookups go through a map that GenMonInfo fills from the spawn results
 * or that reading a file fills directly. The counts don't follow later changes to the events until
 * GenMonInfo runs again.
 */
#include "FrameWork/battle/CDungeonData.h"

#include <algorithm>
#include <iterator>

namespace {

template <typename T>
const T* itemAt(const std::vector<T>& items, int i)
{
    return i >= 0 && i < static_cast<int>(items.size()) ? &items[i] : nullptr;
}

} // namespace

const DUNGEON_CASE_INFO* DUNGEON_EVENT_INFO::GetCaseInfoByIdx(int i) const { return itemAt(_cases, i); }

const DUNGEON_RESULT_INFO* DUNGEON_EVENT_INFO::GetResultInfoByIdx(int i) const { return itemAt(_results, i); }

const DUNGEON_EVENT_INFO* CDungeonData::GetEventInfoByID(int eventId) const
{
    // An unknown id gives order -1, which itemAt turns into null.
    return itemAt(_events, GetEventInfoOrder(eventId));
}

int CDungeonData::GetEventInfoOrder(int eventId) const
{
    const auto found = std::find_if(_events.begin(), _events.end(),
                                    [&](const DUNGEON_EVENT_INFO& e) { return e.eventid() == eventId; });
    return found != _events.end() ? static_cast<int>(found - _events.begin()) : -1;
}

int CDungeonData::GetMaxTargetID() const
{
    // Starting at 0 means negative target ids never win.
    int maxId = 0;
    for (const auto& event : _events)
        for (const auto& result : event.results())
            if (result.resulttype() == DUNGEON_RESULT_INFO::kTarget)
                maxId = std::max(maxId, result.getResultInfoPara(0));
    return maxId;
}

void CDungeonData::GenMonInfo()
{
    // Without clearing, a second call would double the counts. Spawn results for monsters 7, 7 and
    // 9 give 7 -> 2 and 9 -> 1.
    _monInfo.clear();
    for (const auto& event : _events)
        for (const auto& result : event.results())
            if (result.resulttype() == DUNGEON_RESULT_INFO::kSpawnMonster)
                ++_monInfo[result.getResultInfoPara(0)];
}

int CDungeonData::GetMonIdByOrder(int i) const
{
    int monsterId = 0, count = 0;
    GetMonInfoByOrder(i, monsterId, count);
    return monsterId;
}

int CDungeonData::GetMonNumByOrder(int i) const
{
    int monsterId = 0, count = 0;
    GetMonInfoByOrder(i, monsterId, count);
    return count;
}

int CDungeonData::GetMonNumByMonID(int monsterId) const
{
    const auto found = _monInfo.find(monsterId);
    return found != _monInfo.end() ? found->second : 0;
}

void CDungeonData::GetMonInfoByOrder(int i, int& monsterId, int& count) const
{
    monsterId = 0;
    count = 0;
    if (i < 0 || i >= GetMonInfoCount())
        return;
    // The map has no random access, so this walks i entries from the smallest id.
    const auto entry = std::next(_monInfo.begin(), i);
    monsterId = entry->first;
    count = entry->second;
}
