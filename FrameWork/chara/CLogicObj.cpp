/*
 * Moves a character over the map in whole pixels and reports the movement to the scripts. An order
 * enters through Move or jump, UpdateMoveVal turns the next segment into a time per pixel for both
 * axes, and MoveUpdate spends the frame time on it, takes the next point through ProcessPath and
 * finally ends in Stop. A new tile or a SetPos marks posDirty, which MoveUpdate later turns into a
 * z-order refresh and an UpdateGrid call. Standing tiles are counted in the shared CCharaGridMgr,
 * so what GetBestWalkPoint adds has to be given back by Stop, Init or the destructor.
 */
#include "FrameWork/chara/CLogicObj.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptCall.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Octant boundaries of CalcDir: pi/8 and 3pi/8.
constexpr double kEighthPi = 0.39269908169872414;
constexpr double kThreeEighthsPi = 1.1780972450961724;
constexpr const char* kRoadTimerKey = "sendMsg11006Real";
constexpr int kMaxWalkRange = 5;
// GetBestWalkPoint keeps the target tile when every candidate costs at least this.
constexpr int kNoBetterCost = 9999;

CGameMap& gameMap() { return *CGameMap::instance(); }

// The farthest point reachable on the straight line from (x0, y0) toward (x1, y1).
engine::Vec2 straightPoint(int x0, int y0, int x1, int y1)
{
    return gameMap().getStraightPoint(x0, y0, x1, y1, 0, 0, false, false);
}

// Truncates toward zero, saturating at the 32-bit range (NaN gives 0), so that odd speeds and
// factors from the scripts never make a conversion undefined.
int truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                       double(std::numeric_limits<int32_t>::max())));
}

// Swaps the upper and lower keypad rows and keeps the column, so 4, 6 and the -1 for no direction
// pass through unchanged.
CHARDIR flipVertical(CHARDIR d)
{
    switch (d) {
    case 1: return 7;
    case 7: return 1;
    case 2: return 8;
    case 8: return 2;
    case 3: return 9;
    case 9: return 3;
    default: return d;
    }
}

} // namespace

// The distance is kept even when the target is nearer: from (0, 0) toward (30, 40) with dist 200
// the result is (120, 160). Equal points give the angle 0, so the result then lies to the right.
engine::Vec2 getJumpRealPoint(engine::Vec2 from, engine::Vec2 to, int dist)
{
    const float a = std::atan2(to.y - from.y, to.x - from.x);
    const float d = static_cast<float>(dist);
    return {from.x + d * std::cos(a), from.y + d * std::sin(a)};
}

CLogicObj::CLogicObj()
{
    setObjectType(kObjectType);
    // Inside this constructor the call reaches this class's Init and no override, so a derived
    // class has to run its own Init from its own constructor.
    Init();
}

CLogicObj::~CLogicObj()
{
    releaseReservedTile();
    if (getParent())
        removeFromParentAndCleanup(true);
    if (getReferenceCount() > 1)
        engine::log("error release:%d", static_cast<int>(getID()));
    clearPath();
}

void CLogicObj::Init()
{
    // A reset must not leave the reserved tile counted for ever.
    releaseReservedTile();
    posType = 0;
    x = y = 0;
    targetX = targetY = 0;
    tileCol = tileRow = 0;
    // -1 stands for no earlier tile. It stays until the first MoveUpdate has cleared posDirty,
    // because SetPos and MoveUpdate record a previous tile only while the flag is clear.
    prevTileCol = prevTileRow = -1;
    posDirty = true;
    moveTimeMs = 0;
    moveSpeed = kDefaultMoveSpeed;
    moveSpeedAdd = 1.0f;
    moving = false;
    dir = 2;
    faceAngle = kDefaultFaceAngle;
    dirChanged = false;
    usPerPixelX = usPerPixelY = 0;
    accX = accY = 0;
    clearPath();
    shakeOffsetX = shakeOffsetY = 0;
    roadPending = roadScheduled = false;
    customZOrder = kNoCustomZOrder;
    isRole = actionMoving = actionMoveSend = jumping = moveShouldSend = false;
    lastRoadCol = lastRoadRow = 0;
    lastRoadTimeMs = 0;
    // Column and row both 0 mean that no tile is reserved.
    reservedCol = reservedRow = 0;
    roadHandler = destHandler = -1;
}

void CLogicObj::tileOf(int px, int py, int& col, int& row)
{
    const engine::Vec2 t = gameMap().getTilePoint(px, py);
    col = static_cast<int>(t.x);
    row = static_cast<int>(t.y);
}

void CLogicObj::SetPos(int px, int py, bool stop)
{
    x = px;
    y = py;
    // Several moves may come before the next UpdateGrid. Only the first records the old tile, so
    // the previous tile stays the one that was current when the flag was last cleared.
    if (!posDirty) {
        prevTileCol = tileCol;
        prevTileRow = tileRow;
    }
    posDirty = true;
    tileOf(x, y, tileCol, tileRow);
    // Must follow the assignment of x and y, because Stop makes the current position the target,
    // and the tile, because Stop may send it to the scripts.
    if (stop)
        Stop();
    UpdateRenderPos();
}

void CLogicObj::SetTilePos(int col, int row)
{
    const engine::Vec2 p = gameMap().getPixelPoint(col, row);
    SetPos(static_cast<int>(p.x), static_cast<int>(p.y), true);
}

engine::Vec2 CLogicObj::GetTilePos() const { return gameMap().getTilePoint(x, y); }

void CLogicObj::SetDir(CHARDIR d)
{
    dir = d;
    dirChanged = true;
}

// Picks the octant from the steepness |dy/dx| and then the signs. For (10, 4) the angle is about
// 0.38, below pi/8, which gives 6; for (10, 5) it is about 0.46, which gives 3, or 9 when posType
// is 1. No offset at all gives -1.
CHARDIR CLogicObj::CalcDir(int dx, int dy) const
{
    CHARDIR d;
    if (dx == 0) {
        d = dy > 0 ? 2 : dy < 0 ? 8 : -1;
    } else {
        const double a = std::atan(std::fabs(static_cast<float>(dy) / static_cast<float>(dx)));
        if (a < kEighthPi)
            d = dx > 0 ? 6 : 4;
        else if (a <= kThreeEighthsPi)
            d = dx > 0 ? (dy > 0 ? 3 : 9) : (dy > 0 ? 1 : 7);
        else
            d = dy > 0 ? 2 : 8;
    }
    return posType == 1 ? flipVertical(d) : d;
}

// When the point is the character's own position the direction is kept, but faceAngle still
// becomes 0, the value of atan2 for two zeros.
void CLogicObj::DirToPoint(int px, int py)
{
    const int dx = px - x;
    const int dy = py - y;
    const CHARDIR d = CalcDir(dx, dy);
    if (d >= 0)
        SetDir(d);
    faceAngle = std::atan2(static_cast<float>(dy), static_cast<float>(dx));
}

// Diagonals split the distance evenly over both axes: 100 pixels give about 70.7 on each. A
// direction outside the eight returns (0, 0), which is a map position and not the character's own,
// so callers have to pass a valid one.
engine::Vec2 CLogicObj::GetDirPoint(CHARDIR d, int dist) const
{
    const double h = std::sqrt(static_cast<double>(dist) * dist * 0.5);
    const double px = x, py = y;
    auto at = [](double ax, double ay) { return engine::Vec2(static_cast<float>(ax), static_cast<float>(ay)); };
    switch (d) {
    case 1: return at(px - h, py + h);
    case 2: return at(px, py + dist);
    case 3: return at(px + h, py + h);
    case 4: return at(px - dist, py);
    case 6: return at(px + dist, py);
    case 7: return at(px - h, py - h);
    case 8: return at(px, py - dist);
    case 9: return at(px + h, py - h);
    default: return {0, 0};
    }
}

// With checkWalk a blocked end tile is replaced by the farthest point the straight line reaches;
// without it the point may lie on a blocked tile.
engine::Vec2 CLogicObj::GetFacePoint(int dist, bool checkWalk) const
{
    const float d = static_cast<float>(dist);
    const int px = truncToInt(static_cast<float>(x) + d * std::cos(faceAngle));
    const int py = truncToInt(static_cast<float>(y) + d * std::sin(faceAngle));
    const engine::Vec2 p(static_cast<float>(px), static_cast<float>(py));
    if (!checkWalk)
        return p;
    int col, row;
    tileOf(px, py, col, row);
    return gameMap().isWalkByColAndRow(col, row) ? p : straightPoint(x, y, px, py);
}

// The angle runs from the source to this character, so a positive dist pushes away from the source
// and a negative one pulls toward it.
engine::Vec2 CLogicObj::GetHitBackPoint(int fromX, int fromY, int dist) const
{
    const float angle = std::atan2(static_cast<float>(y - fromY), static_cast<float>(x - fromX));
    return GetHitBackPointWithAngle(fromX, fromY, dist, angle);
}

engine::Vec2 CLogicObj::GetHitBackPointWithAngle(int fromX, int fromY, int dist, float angle) const
{
    if (dist < 0) {
        // A pull stops short of the one pulling instead of passing through it.
        const engine::Vec2 from(static_cast<float>(fromX), static_cast<float>(fromY));
        // Applies when the pull is longer than the gap. With a gap of 100 and dist -150, dist
        // becomes 32 - 100 = -68, which leaves 32 pixels between the two; with a gap of 20 it
        // becomes 12 and moves the character outward.
        const int m = truncToInt(from.distance(GetPos()));
        if (m < -dist)
            dist = kPullKeepDistance - m;
    }
    const float d = static_cast<float>(dist);
    const int tx = truncToInt(static_cast<float>(x) + d * std::cos(angle));
    const int ty = truncToInt(static_cast<float>(y) + d * std::sin(angle));
    return straightPoint(x, y, tx, ty);
}

// The landing point is aimed kJumpDistance away whatever the distance to the target, and the
// straight line shortens it only when that tile cannot be walked on.
engine::Vec2 CLogicObj::getJumpPos(int tx, int ty) const
{
    const engine::Vec2 j = getJumpRealPoint(GetPos(), {static_cast<float>(tx), static_cast<float>(ty)}, kJumpDistance);
    const int jx = truncToInt(j.x), jy = truncToInt(j.y);
    int col, row;
    tileOf(jx, jy, col, row);
    return gameMap().isWalkByColAndRow(col, row) ? j : straightPoint(x, y, jx, jy);
}

// Returns the jump length in pixels. The path is dropped first, so that MoveUpdate finds no
// further point on landing. The jumping flag outlasts the landing: MoveUpdate then clears moving
// but skips Stop, and Init is what resets the flag here.
int CLogicObj::jump(int tx, int ty, int speed, bool limitRange)
{
    const engine::Vec2 landing = limitRange ? getJumpPos(tx, ty) : engine::Vec2(float(tx), float(ty));
    const int lx = truncToInt(landing.x), ly = truncToInt(landing.y);
    jumping = true;
    clearPath();
    UpdateMoveVal(lx, ly, speed);
    DirToPoint(lx, ly);
    return truncToInt(landing.distance(GetPos()));
}

int CLogicObj::Move(const PointList& points)
{
    if (points.empty())
        return 0;
    // Assigning a vector from its own iterators is not allowed, so an order that passes path
    // itself just continues from pathNext.
    if (&points != &path) {
        path.assign(points.begin(), points.end());
        pathNext = 0;
    }
    return ProcessPath();
}

// Returns 1 when a new segment has started and 0 when there is nothing more to walk. A point equal
// to the current position ends the whole order, since UpdateMoveVal then calls Stop, which drops
// the remaining points.
int CLogicObj::ProcessPath()
{
    if (pathNext >= path.size())
        return 0;
    // Taken by value, because clearPath below empties the vector before the point is used.
    const engine::Vec2 p = path[pathNext++];
    if (pathNext == path.size())
        clearPath();
    const int px = truncToInt(p.x), py = truncToInt(p.y);
    if (UpdateMoveVal(px, py, moveSpeed) == 1)
        return 0;
    DirToPoint(px, py);
    return 1;
}

// Returns 1 when already at the target and 0 when a segment starts, the reverse of ProcessPath.
// From (0, 0) to (300, 400) at speed 220 the distance is 500 and the speeds are 132 and 176 pixels
// a second, stored as 7575 and 5681 microseconds per pixel. The sign of each value carries the
// direction.
int CLogicObj::UpdateMoveVal(int tx, int ty, int speed)
{
    const int s = truncToInt(static_cast<float>(speed) * moveSpeedAdd);
    if (tx == x && ty == y) {
        Stop();
        return 1;
    }
    moving = true;
    targetX = tx;
    targetY = ty;
    // Widened before subtracting, so two far apart 32-bit positions cannot overflow.
    const int64_t dx = int64_t(tx) - x, dy = int64_t(ty) - y;
    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    const double vx = static_cast<double>(dx * s) / distance;
    const double vy = static_cast<double>(dy * s) / distance;
    // A zero speed gives an endless segment rather than a division by zero.
    const float pixelsPerMs = static_cast<float>(s) / 1000.0f;
    moveTimeMs = truncToInt(distance / pixelsPerMs);
    usPerPixelX = vx == 0 ? 0 : truncToInt(1000000.0 / vx);
    usPerPixelY = vy == 0 ? 0 : truncToInt(1000000.0 / vy);
    // Time left over from the previous segment was counted against other rates, so both axes start
    // empty.
    accX = accY = 0;
    return 0;
}

// At 7575 microseconds per pixel, a 16000 microsecond frame moves 2 pixels and keeps 850 for the
// next one, so slow movement loses nothing to rounding. The signed division gives the step its
// direction.
void CLogicObj::stepAxis(int32_t& pos, int32_t target, int32_t usPerPixel, uint32_t& acc, uint32_t elapsedUs)
{
    if (pos == target)
        return;
    // A rate that truncated to 0 cannot be divided by, so the axis goes straight to its target.
    if (usPerPixel == 0) {
        pos = target;
        return;
    }
    const int32_t oldPos = pos;
    const uint32_t period = static_cast<uint32_t>(std::abs(static_cast<int64_t>(usPerPixel)));
    acc += elapsedUs;
    if (acc >= period) {
        pos += static_cast<int32_t>(static_cast<int64_t>(acc) / usPerPixel);
        acc %= period;
    }
    // The offsets before and after the step differ in sign, or one is 0, once the target is
    // reached or passed; the axis is then put exactly on it.
    if ((int64_t(target) - pos) * (int64_t(target) - oldPos) <= 0)
        pos = target;
}

void CLogicObj::MoveUpdate(float dt)
{
    // A zero step only redraws; a pending posDirty waits for the next real frame.
    if (dt == 0) {
        UpdateRenderPos();
        return;
    }
    shakeOffsetX = shakeOffsetY = 0;
    shake.GetShakeVector(dt, shakeOffsetX, shakeOffsetY);
    if (moving) {
        const uint32_t elapsedUs = dt > 0 ? static_cast<uint32_t>(dt * 1000000) : 0;
        stepAxis(x, targetX, usPerPixelX, accX, elapsedUs);
        stepAxis(y, targetY, usPerPixelY, accY, elapsedUs);
        int col, row;
        tileOf(x, y, col, row);
        if (col != tileCol || row != tileRow) {
            if (!posDirty) {
                prevTileCol = tileCol;
                prevTileRow = tileRow;
            }
            posDirty = true;
            // Reports the pixel position on entering a new tile. A jump is silent, and so is an
            // action move unless actionMoveSend is set.
            if (moveShouldSend && (!actionMoving || actionMoveSend) && !jumping)
                sendMsg11008();
            tileCol = col;
            tileRow = row;
        }
        // Both axes must have arrived. ProcessPath then aims at the next point, and only when it
        // starts nothing does the movement end.
        if (x == targetX && y == targetY && ProcessPath() == 0) {
            accX = accY = 0;
            moving = false;
            if (!jumping)
                Stop();
        }
    }
    UpdateRenderPos();
    if (posDirty) {
        RefrashPosDirty();
        // Cleared before UpdateGrid, so that a SetPos made by an override marks the position dirty
        // again instead of being lost.
        posDirty = false;
        UpdateGrid();
    }
}

// Also runs for a character that stands still, for example from UpdateMoveVal when the target is
// already reached, so each step here has to be harmless when repeated.
void CLogicObj::Stop()
{
    releaseReservedTile();
    moving = false;
    targetX = x;
    targetY = y;
    clearPath();
    if (roadPending && moveShouldSend) {
        roadScheduled = true;
        sendMsg11006(GetTilePos(), kStopRoadIntervalMs);
        // Cleared after the call, because sendMsg11006 sets the flag itself.
        roadPending = false;
    }
    if (actionMoving && moveShouldSend)
        sendMsg11008();
    actionMoving = false;
}

// Negative or unchanged speeds are ignored. Zero stops the character but leaves the old moveSpeed
// stored for the next order.
void CLogicObj::SetMoveSpeed(int speed)
{
    if (speed < 0 || speed == moveSpeed)
        return;
    if (speed == 0) {
        Stop();
        return;
    }
    moveSpeed = speed;
    // Only a segment in progress is re-aimed: a standing character's target may be stale.
    if (moving)
        UpdateMoveVal(targetX, targetY, speed);
}

// The value holds against the y rule of RefrashPosDirty until kNoCustomZOrder is passed, which
// hands the order back to y at the next refresh.
void CLogicObj::SetCustomerZorder(int z)
{
    customZOrder = z;
    setLocalZOrder(z);
}

void CLogicObj::SetShake(float duration, int amplitude, int count) { shake.StartShake(duration, amplitude, count); }

void CLogicObj::RefrashPosDirty()
{
    // Map y grows downward, so a character lower on the map is drawn in front.
    if (customZOrder == kNoCustomZOrder)
        setLocalZOrder(y);
}

void CLogicObj::UpdateRenderPos()
{
    const int px = x + shakeOffsetX, py = y + shakeOffsetY;
    // For a nonzero posType, x and y already are node coordinates. Otherwise the camera result
    // counts from the top and is turned over: 100 in a view 720 high becomes 620.
    if (posType != 0) {
        setPosition(static_cast<float>(px), static_cast<float>(py));
        return;
    }
    const engine::Vec2 screen = CCamera::instance()->convertWorldToScreen(px, py);
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    setPosition(screen.x, height - screen.y);
}

// 0 means free. A tile blocked only with the flag true costs 50, one blocked with both values
// 1000, and the grid's use count comes on top.
int CLogicObj::CalcOnePointUBValue(int col, int row) const
{
    int cost = 0;
    if (gameMap().isBlockByColAndRow(col, row, true))
        cost = gameMap().isBlockByColAndRow(col, row, false) ? 1000 : 50;
    return cost + CCharaGridMgr::Instance()->GetUseBlockValueCR(col, row);
}

// Returns the tile it has reserved, which replaces any earlier reservation of this character.
engine::Vec2 CLogicObj::GetBestWalkPoint(engine::Vec2 tile, int range, bool avoidCenter)
{
    CCharaGridMgr* grid = CCharaGridMgr::Instance();
    // Given back before the search, or the character's own reservation would make its present tile
    // look occupied.
    if (reservedCol != 0 || reservedRow != 0)
        grid->DecUseBlockCR(reservedCol, reservedRow);
    const int tc = static_cast<int>(tile.x), tr = static_cast<int>(tile.y);
    reservedCol = tc;
    reservedRow = tr;
    if (!avoidCenter && !gameMap().isBlockByColAndRow(tc, tr, true) && grid->GetUseBlockValueCR(tc, tr) == 0) {
        grid->AddUseBlockCR(tc, tr);
        return {static_cast<float>(tc), static_cast<float>(tr)};
    }
    const int r = std::clamp(range, 1, kMaxWalkRange);
    // Scan from the side the character stands on, so it reserves a tile it reaches first.
    const int sx = tileCol > tc ? 1 : -1;
    const int sy = tileRow > tr ? 1 : -1;
    int best = kNoBetterCost;
    bool found = false;
    // The far edge is left out: with range 1 and the character to the right of and above tile (10,
    // 10), columns 11 and 10 and rows 9 and 10 are tried. The first free tile ends the search;
    // otherwise the cheapest wins.
    for (int c = tc + sx * r; c != tc - sx * r && !found; c -= sx) {
        for (int w = tr + sy * r; w != tr - sy * r; w -= sy) {
            if (avoidCenter && c == tc && w == tr)
                continue;
            const int v = CalcOnePointUBValue(c, w);
            if (v <= 0) {
                reservedCol = c;
                reservedRow = w;
                found = true;
                break;
            }
            if (v < best) {
                best = v;
                reservedCol = c;
                reservedRow = w;
            }
        }
    }
    grid->AddUseBlockCR(reservedCol, reservedRow);
    return {static_cast<float>(reservedCol), static_cast<float>(reservedRow)};
}

// Limits how often the destination is reported. A repeated tile is ignored, and a newer one
// replaces the waiting timer, so a burst of orders sends just the last tile.
void CLogicObj::sendMsg11006(engine::Vec2 tile, int minIntervalMs)
{
    const int col = static_cast<int>(tile.x), row = static_cast<int>(tile.y);
    if (col == lastRoadCol && row == lastRoadRow)
        return;
    unschedule(kRoadTimerKey);
    lastRoadCol = col;
    lastRoadRow = row;
    roadPending = true;
    const int64_t elapsed = engine::Clock::nowMs() - lastRoadTimeMs;
    // With an interval of 500 and 200 ms gone, the message leaves in 0.3 seconds.
    if (elapsed <= minIntervalMs) {
        roadScheduled = true;
        scheduleOnce([this](float dt) { sendMsg11006Real(dt); }, static_cast<float>(minIntervalMs - elapsed) / 1000.0f,
                     kRoadTimerKey);
    } else {
        sendMsg11006Real(0);
    }
}

// Sends a waiting destination at once; the timer is removed first so that it does not go out
// twice.
void CLogicObj::sendMsg11006NoDelay()
{
    if (!roadScheduled)
        return;
    unschedule(kRoadTimerKey);
    sendMsg11006Real(0);
}

// The character's tile is read at sending time, so a delayed message carries where it stands now,
// not where it stood when ordered.
void CLogicObj::sendMsg11006Real(float)
{
    roadScheduled = false;
    lastRoadTimeMs = engine::Clock::nowMs();
    if (roadHandler != -1)
        engine::callScriptHandler(roadHandler, tileCol, tileRow, lastRoadCol, lastRoadRow);
}

void CLogicObj::sendMsg11008()
{
    if (destHandler != -1)
        engine::callScriptHandler(destHandler, x, y);
}

void CLogicObj::clearPath()
{
    path.clear();
    pathNext = 0;
}

// Zeroing the pair makes a second call do nothing, so the grid count is lowered once per
// reservation.
void CLogicObj::releaseReservedTile()
{
    if (reservedCol == 0 && reservedRow == 0)
        return;
    CCharaGridMgr::Instance()->DecUseBlockCR(reservedCol, reservedRow);
    reservedCol = reservedRow = 0;
}
