/*
 * Loads the story table from its file and brings positions from older files to pixels.
 */
#include "FrameWork/battle/CStoryDataMgr.h"

#include "engine/resources/FileUtils.h"

bool CStoryDataMgr::LoadData()
{
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(kFilePath);
    // A damaged file still counts as loaded, with the records read before the damage.
    return LoadFromBytes(bytes.data(), static_cast<unsigned>(bytes.size())) != DataFileResult::Rejected;
}

DataFileResult CStoryDataMgr::LoadFromBytes(const void* data, unsigned size)
{
    return loadBytes(data, size, [](CStoryData& story, int version) {
        if (version < 3)
            story.convertTilePositions();
    });
}
