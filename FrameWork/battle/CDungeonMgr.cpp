/*
 * Creates the shared manager on first use and marks only dungeons already loaded.
 */
#include "FrameWork/battle/CDungeonMgr.h"

CDungeonMgr* CDungeonMgr::instance()
{
    static CDungeonMgr manager;
    return &manager;
}

void CDungeonMgr::pushTeamDungeonId(int id)
{
    if (_data.contains(id))
        _teamDungeons.insert(id);
}
