#pragma once
// The compositions of advanced effects by id, loaded from "assets/data/adveff_info.bin".

#include "FrameWork/FW_Effect/AdvEffData.h"

class CAdvEffDataMgr {
public:
    // Forgets every composition, then loads the file.
    bool Init();
    // False (table empty) for a missing, empty or foreign file; a damaged one keeps what was read.
    bool LoadDataFile();
    // An editing aid: the table at version 1 under the writable folder, which is searched first.
    bool SaveDataFile() const;
    void Release();

    AdvEffData* GetData(int id) const;
    bool IsDataExsit(int id) const;
    int GetDataNum() const { return static_cast<int>(m_table.size()); }
    AdvEffData* ToolGetDataByIndex(int id) const { return GetData(id); }
    // The n-th in id order, null past the end.
    AdvEffData* ToolGetDataByOrder(int n) const;
    // An empty composition under the id, unless it is taken.
    void AddDefaultData(int id);
    void DeleteData(int id);

    // Tests and tools.
    const AdvEffTable& GetTable() const { return m_table; }
    AdvEffTable& GetTable() { return m_table; }

private:
    AdvEffTable m_table;
};
