/*
 * Converts the skill table between the binary file and JSON, leaving the bytes to CSkillDataMgr
 * and the record fields to the shared table helpers.
 */
#include "FrameWork/battle/CSkillDataMgr.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/RecordTableJson.h"

namespace datatool {

namespace {

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    CSkillDataMgr skills;
    const DataFileResult result = skills.LoadFromBytes(data, size);
    json = tableToJson(skills.table(), "skills");
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    // The manager is new for each call, since tableFromJson expects an empty table. It is saved
    // only if no error came back.
    CSkillDataMgr skills;
    std::string error = tableFromJson(skills.table(), root, "skills", "id");
    if (error.empty())
        out = skills.SaveToBytes();
    return error;
}

} // namespace

const DataKind& skillInfoKind()
{
    static const DataKind kind{"SkillInfo", "assets/data/skill_info_new.bin", "skills with their steps and binds",
                               toJson, toBinary};
    return kind;
}

} // namespace datatool
