/*
 * Converts the stories between the binary file and JSON; CStoryDataMgr handles the bytes and is
 * itself the record table that the shared helpers work on.
 */
#include "FrameWork/battle/CStoryDataMgr.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/RecordTableJson.h"

namespace datatool {

namespace {

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    CStoryDataMgr stories;
    const DataFileResult result = stories.LoadFromBytes(data, size);
    json = tableToJson(stories, "stories");
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    CStoryDataMgr stories;
    // "storyid" is the key field here, not "id"; it also appears in the message for a duplicate
    // story.
    std::string error = tableFromJson(stories, root, "stories", "storyid");
    if (error.empty())
        out = stories.SaveToBytes();
    return error;
}

} // namespace

const DataKind& storyInfoKind()
{
    static const DataKind kind{"StoryInfo", "assets/data/story_info.bin",
                               "stories: timed events of results, start position and map", toJson, toBinary};
    return kind;
}

} // namespace datatool
