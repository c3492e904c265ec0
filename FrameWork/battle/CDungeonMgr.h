#pragma once
// The dungeons the scripts read: the dungeon table and the ids marked as team dungeons.

#include "FrameWork/battle/CDungeonDataMgr.h"

#include <set>

class CDungeonMgr {
public:
    static CDungeonMgr* instance();

    bool LoadData() { return _data.LoadData(); }
    // The record belongs to the manager; null when there is none.
    CDungeonData* GetDungeonData(int id) const { return _data.find(id); }
    // Marks an existing dungeon; an id without a record is ignored.
    void pushTeamDungeonId(int id);
    bool IsTeamDungeon(int id) const { return _teamDungeons.count(id) > 0; }
    CDungeonDataMgr& dataMgr() { return _data; }

private:
    CDungeonDataMgr _data;
    std::set<int> _teamDungeons;
};
