/*
 * Loads, saves and edits the table of skills, which owns its records through unique_ptr. Pointers
 * handed out stay valid until their record is deleted, replaced or released, and loading releases
 * them all. The editing calls keep each record's id equal to its key.
 */
#include "FrameWork/battle/CSkillDataMgr.h"

#include "engine/resources/FileUtils.h"

void CSkillDataMgr::Init(const char* name)
{
    Release();
    LoadDataFile(name);
}

void CSkillDataMgr::LoadDataFile(const char* name)
{
    // Clearing first means a file that can't be read leaves an empty table, not the previous
    // skills.
    Release();
    const std::string path = std::string(kDataFolder) + (name && *name ? name : kDefaultFileName);
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(path);
    LoadFromBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
}

DataFileResult CSkillDataMgr::LoadFromBytes(const void* data, unsigned size) { return _skills.loadBytes(data, size); }

CDataWriteBuff CSkillDataMgr::SaveToBytes() const { return _skills.saveBytes(); }

bool CSkillDataMgr::SaveDataFile(const char* path) const
{
    const std::string target = path ? path : std::string(kDataFolder) + kDefaultFileName;
    return SaveToBytes().SaveToFile(target);
}

CSkillData* CSkillDataMgr::AddDefaultData(int id)
{
    if (IsSkillDataExsit(id))
        return nullptr;
    // The new map slot holds null until the next line fills it.
    auto& skill = _skills.records()[id];
    skill = std::make_unique<CSkillData>();
    skill->id = id;
    return skill.get();
}

CSkillData* CSkillDataMgr::AddCopyData(int newId, int srcId)
{
    const CSkillData* source = GetSkillData(srcId);
    if (!source || IsSkillDataExsit(newId))
        return nullptr;
    auto& copy = _skills.records()[newId];
    copy = std::make_unique<CSkillData>();
    copy->Copy(source);
    // Must follow Copy, which overwrites the id with that of the source.
    copy->id = newId;
    return copy.get();
}

void CSkillDataMgr::SetSkillData(int id, CSkillData* data)
{
    if (!data)
        return;
    // A record the table already owns changes its key instead of being owned twice.
    auto& records = _skills.records();
    std::unique_ptr<CSkillData> owned;
    for (auto it = records.begin(); it != records.end(); ++it) {
        // Moving the pointer out before erasing keeps the record alive; erasing alone would delete
        // data.
        if (it->second.get() == data) {
            owned = std::move(it->second);
            records.erase(it);
            break;
        }
    }
    if (!owned)
        owned.reset(data);
    owned->id = id;
    // A different record already under this id is destroyed here, so pointers to it become
    // invalid.
    records[id] = std::move(owned);
}
