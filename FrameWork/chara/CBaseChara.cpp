/*
 * Turns movement orders into paths and keeps the character's footprint on the shared grid in step
 * with its tile. Tile orders convert to pixels and go through the virtual position orders, so a
 * derived class's override takes part in both. The position orders get a path from the map, hand
 * it to Move and, when sending is on, report the tile of the path's last point. Grid entries are
 * found again through the identity, the tile and the footprint bounds, so these must match between
 * adding and removing.
 */
#include "FrameWork/chara/CBaseChara.h"

#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CCharaGridMgr.h"

// Inside a constructor the virtual call reaches this class's Init, not a derived override.
CBaseChara::CBaseChara() { Init(); }

CBaseChara::~CBaseChara()
{
    if (!updateGridState)
        return;
    CCharaGridMgr* grid = CCharaGridMgr::Instance();
    grid->removeRoleByColAndRow(this, tileCol, tileRow);
    // Placed elsewhere since the grid last saw it: it still stands on its previous tile's cells.
    if (posDirty && prevTileCol != -1 && prevTileRow != -1)
        grid->removeRoleByColAndRow(this, prevTileCol, prevTileRow);
}

void CBaseChara::Init()
{
    CLogicObj::Init();
    charTypeID = -1;
    index = -1;
    updateGridState = true;
    gridColFrom = 0;
    gridRowFrom = 0;
    gridColTo = 0;
    gridRowTo = 2;
    specialFlag = false;
    mask = false;
}

void CBaseChara::Stop() { CLogicObj::Stop(); }

void CBaseChara::UpdateGrid()
{
    // The previous tile's cells are left and the current tile's cells entered in one call; objects
    // off the grid skip both.
    if (updateGridState)
        CCharaGridMgr::Instance()->refreshRoleGrid(this, prevTileCol, prevTileRow, tileCol, tileRow);
}

void CBaseChara::SetWarFlag(bool)
{
    // The war look is the render layer's; at this level the flag only ever turns on.
    warFlag = true;
}

void CBaseChara::Update(float dt) { MoveUpdate(dt); }

void CBaseChara::SetGridBound(int colFrom, int rowFrom, int colTo, int rowTo)
{
    CCharaGridMgr* grid = CCharaGridMgr::Instance();
    // The removal reads the bounds from the object, so it has to run before they change; otherwise
    // cells of the old footprint would keep the identifier.
    if (updateGridState)
        grid->removeRoleByColAndRow(this, tileCol, tileRow);
    gridColFrom = colFrom;
    gridRowFrom = rowFrom;
    gridColTo = colTo;
    gridRowTo = rowTo;
    if (updateGridState)
        grid->addRoleByColAndRow(this, tileCol, tileRow);
}

void CBaseChara::GetGridBound(int& colFrom, int& rowFrom, int& colTo, int& rowTo) const
{
    colFrom = gridColFrom;
    rowFrom = gridRowFrom;
    colTo = gridColTo;
    rowTo = gridRowTo;
}

bool CBaseChara::RunToPos(int px, int py)
{
    // Straight into the path buffer, which keeps its capacity from one order to the next.
    path.assign(1, engine::Vec2(static_cast<float>(px), static_cast<float>(py)));
    pathNext = 0;
    return Move(path) != 0;
}

bool CBaseChara::RunToTile(int col, int row)
{
    const engine::Vec2 p = CGameMap::instance()->getPixelPoint(col, row);
    return RunToPos(static_cast<int>(p.x), static_cast<int>(p.y));
}

bool CBaseChara::RunAStarToPos(int px, int py, bool option)
{
    const PointList found = CGameMap::instance()->findPath(x, y, px, py, option);
    const bool started = Move(found) != 0;
    if (moveShouldSend)
        sendPathDestination(found);
    return started;
}

bool CBaseChara::RunAStarToTile(int col, int row, bool option)
{
    const engine::Vec2 p = CGameMap::instance()->getPixelPoint(col, row);
    return RunAStarToPos(static_cast<int>(p.x), static_cast<int>(p.y), option);
}

bool CBaseChara::RunStraightToPos(int px, int py, bool)
{
    bool blocked = false;
    const PointList found = CGameMap::instance()->findStraightPath(x, y, px, py, blocked);
    // A blocked line returns before Move, so a movement already under way is not replaced.
    if (blocked)
        return false;
    const bool started = Move(found) != 0;
    if (started && moveShouldSend)
        sendPathDestination(found);
    return started;
}

bool CBaseChara::RunStraightToTile(int col, int row)
{
    const engine::Vec2 p = CGameMap::instance()->getPixelPoint(col, row);
    return RunStraightToPos(static_cast<int>(p.x), static_cast<int>(p.y), true);
}

void CBaseChara::ResumeMove()
{
    if (!moving)
        return;
    // The target is copied before Stop, so the new order does not depend on what stopping leaves
    // in the fields. The call below is virtual: for a CChara a blocked way makes it turn and run
    // in place.
    const int tx = targetX, ty = targetY;
    Stop();
    RunStraightToPos(tx, ty, true);
}

void CBaseChara::sendPathDestination(const PointList& found)
{
    // An empty path has no last point to report, and back() on it would be undefined.
    if (found.empty())
        return;
    const engine::Vec2& last = found.back();
    sendMsg11006(CGameMap::instance()->getTilePoint(static_cast<int>(last.x), static_cast<int>(last.y)), kRoadIntervalMs);
}
