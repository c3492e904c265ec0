/*
 * Reads the dungeon file into the table and counts every outcome except Rejected as success.
 */
#include "FrameWork/battle/CDungeonDataMgr.h"

#include "engine/resources/FileUtils.h"

bool CDungeonDataMgr::LoadData()
{
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(kFilePath);
    return LoadFromBytes(bytes.data(), static_cast<unsigned>(bytes.size())) != DataFileResult::Rejected;
}
