/*
 * Switches a manager to another map, dropping the old objects first.
 */
#include "FrameWork/FW_GameScene/CObjMgrBase.h"

void CObjMgrBase::loadFile(const std::string& path, int mapId)
{
    clearLastData();
    removeAllObj();
    m_filePath = path;
    m_curMapId = mapId;
    readFileData();
}
