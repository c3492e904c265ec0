#pragma once
// The stories the scripts read.

#include "FrameWork/battle/CStoryDataMgr.h"

class CStoryMgr {
public:
    static CStoryMgr* instance();

    bool LoadData() { return _data.LoadData(); }
    // The record belongs to the manager; null when there is none.
    CStoryData* GetStoryData(int id) const { return _data.find(id); }
    CStoryDataMgr& dataMgr() { return _data; }

private:
    CStoryDataMgr _data;
};
