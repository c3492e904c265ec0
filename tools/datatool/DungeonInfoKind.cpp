/*
 * Converts the dungeon table in both directions through a local CDungeonDataMgr, which is filled
 * from one form and then written out in the other.
 */
#include "FrameWork/battle/CDungeonDataMgr.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/RecordTableJson.h"

namespace datatool {

namespace {

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    CDungeonDataMgr dungeons;
    const DataFileResult result = dungeons.LoadFromBytes(data, size);
    // The JSON is produced whatever the load reported, so only the returned result tells whether
    // it is complete.
    json = tableToJson(dungeons, "dungeons");
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    CDungeonDataMgr dungeons;
    std::string error = tableFromJson(dungeons, root, "dungeons", "id");
    // On an error out stays as the caller passed it.
    if (error.empty())
        out = dungeons.SaveToBytes();
    return error;
}

} // namespace

const DataKind& dungeonInfoKind()
{
    static const DataKind kind{"DungeonInfo", "assets/data/dungeon_info.bin",
                               "dungeons: monsters and events of cases and results", toJson, toBinary};
    return kind;
}

} // namespace datatool
