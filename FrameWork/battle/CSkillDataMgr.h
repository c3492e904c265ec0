#pragma once
// The table of every skill, loaded from and saved to the skill file, with the skill editor's
// operations.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"
#include "FrameWork/battle/CSkillData.h"
#include "FrameWork/battle/RecordTable.h"

class CSkillDataMgr {
public:
    static constexpr TaggedFileFormat kFormat{"SkillInfo", 14, "CSkillDataMgr", "skill"};
    static constexpr const char* kDataFolder = "assets/data/";
    static constexpr const char* kDefaultFileName = "skill_info_new.bin";

    CSkillDataMgr() = default;
    CSkillDataMgr(const CSkillDataMgr&) = delete;
    CSkillDataMgr& operator=(const CSkillDataMgr&) = delete;

    void Init(const char* name);
    // Reads "assets/data/" + name (the default file for null or "") through the file utilities.
    void LoadDataFile(const char* name);
    // Writes to path (the default file for null); false when it cannot be written.
    bool SaveDataFile(const char* path) const;
    void Release() { _skills.records().clear(); }

    // Empties the table and fills it from the bytes of a skill file.
    DataFileResult LoadFromBytes(const void* data, unsigned size);
    // The whole file in the newest layout, records in ascending id.
    CDataWriteBuff SaveToBytes() const;

    CSkillData* GetSkillData(int id) const { return _skills.find(id); }
    bool IsSkillDataExsit(int id) const { return _skills.contains(id); }
    int GetSkillDataNum() const { return _skills.size(); }

    CSkillData* ToolGetSkillDataByOrder(int n) const { return _skills.byOrder(n); }
    CSkillData* ToolGetSkillDataByIndex(int id) const { return GetSkillData(id); }
    CSkillData* AddDefaultData(int id);
    CSkillData* AddCopyData(int newId, int srcId);
    // Takes ownership of data, stamps the id into it and replaces any record with that id.
    void SetSkillData(int id, CSkillData* data);
    void DeleteSkillData(int id) { _skills.records().erase(id); }

    RecordTable<CSkillData>& table() { return _skills; }
    const RecordTable<CSkillData>& table() const { return _skills; }

private:
    RecordTable<CSkillData> _skills{kFormat};
};
