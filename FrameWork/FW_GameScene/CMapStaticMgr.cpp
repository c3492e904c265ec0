#include "FrameWork/FW_GameScene/CMapStaticMgr.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"
#include "FrameWork/FW_GameScene/CameraWorld.h"

#include <cmath>

CMapStaticMgr::CMapStaticMgr() { CMapUnitMgr::getInstance(); }

CMapStaticMgr::~CMapStaticMgr() { CMapUnitMgr::destroyInstance(); }

void CMapStaticMgr::load(const std::string& path, int mapId)
{
    CMapUnitMgr::getInstance()->loadFile(path, mapId);
    m_curCol = m_curRow = kUnsetCell;
}

// Every seventh frame: drop the units that left the view, then show those of the cells around it
// (one cell more to the left and above, one row more below, for what is about to scroll in).
void CMapStaticMgr::update()
{
    const engine::Vec2 leftTop = CCamera::instance()->getViewLeftTopPos();
    const engine::Size window = CameraWorld::game().windowSize();
    constexpr float cell = CMapUnitMgr::kCellSize;
    m_curCol = static_cast<int32_t>(std::floor(leftTop.x / cell));
    m_curRow = static_cast<int32_t>(std::floor(leftTop.y / cell));
    if (++m_frameCount % kUpdateInterval != 0)
        return;
    CMapUnitMgr* units = CMapUnitMgr::getInstance();
    units->removeCurObj();
    const int firstCol = m_curCol > 0 ? m_curCol - 1 : 0;
    const int firstRow = m_curRow > 0 ? m_curRow - 1 : 0;
    const int lastCol = static_cast<int>(std::ceil((leftTop.x + window.width) / cell)) - 1;
    const int lastRow = static_cast<int>(std::ceil((leftTop.y + window.height) / cell));
    for (int col = firstCol; col <= lastCol; ++col)
        for (int row = firstRow; row <= lastRow; ++row)
            units->iterToAdd(col + row * CMapUnitMgr::kCellRowFactor);
}

void CMapStaticMgr::removeAllObj()
{
    CMapUnitMgr::getInstance()->removeAllObj();
    m_curCol = m_curRow = kUnsetCell;
    m_frameCount = 0;
}

void CMapStaticMgr::refrashAllObj() { m_curCol = m_curRow = kUnsetCell; }
