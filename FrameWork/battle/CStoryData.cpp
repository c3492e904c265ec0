/*
 * Converts story positions from tiles to pixels, passing from the story through its events to
 * their results, and gives bounds-checked access to both lists.
 */
#include "FrameWork/battle/CStoryData.h"

#include <algorithm>
#include <limits>

namespace {

// (tile + 0.5) x 32 is the whole number 32 x tile + 16; kept inside the int32 range.
int32_t tileCentrePixel(int32_t tile)
{
    // Widened to 64 bits so the product cannot overflow before the clamp; tile 3 gives 112.
    const int64_t pixel = int64_t{tile} * 32 + 16;
    return static_cast<int32_t>(std::clamp<int64_t>(pixel, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// Must run once per record, as nothing marks it converted: 3 becomes 112, and a second run would
// make it 3600.
void STORY_RESULT_INFO::convertTilePosition()
{
    if (_resulttype != kPositionResult)
        return;
    _params[1] = tileCentrePixel(_params[1]);
    _params[2] = tileCentrePixel(_params[2]);
}

const STORY_RESULT_INFO* STORY_EVENT_INFO::GetResultInfoByIndex(int i) const
{
    return i >= 0 && i < resultnum() ? &_results[i] : nullptr;
}

void STORY_EVENT_INFO::convertTilePositions()
{
    for (auto& result : _results)
        result.convertTilePosition();
}

const STORY_EVENT_INFO* CStoryData::GetEventInfoByIndex(int i) const
{
    return i >= 0 && i < eventnum() ? &_events[i] : nullptr;
}

void CStoryData::convertTilePositions()
{
    for (auto& event : _events)
        event.convertTilePositions();
}
