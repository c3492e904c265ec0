/*
 * Answers map queries by plain arithmetic, with walks and paths running straight to the target;
 * only worldToScreen relies on shared state, the camera singleton.
 */
#include "FrameWork/chara/CharaMap.h"

#include "FrameWork/FW_GameScene/CCamera.h"

// Until the map class joins, the map is open everywhere (32-pixel tiles, nothing blocked).
namespace charamap {

namespace {
constexpr int kTileSize = 32;
}

// The integer division comes before the conversion and truncates toward zero: 70 gives 2, and -5
// gives 0.
engine::Vec2 tilePoint(int x, int y) { return {float(x / kTileSize), float(y / kTileSize)}; }
engine::Vec2 pixelPoint(int col, int row) { return {float(col * kTileSize), float(row * kTileSize)}; }
bool isWalk(int, int) { return true; }
bool isBlock(int, int, bool) { return false; }
engine::Vec2 straightPoint(int, int, int x1, int y1) { return {float(x1), float(y1)}; }

Path findPath(int x0, int y0, int x1, int y1, bool)
{
    // Ends within one tile, such as x 33 and 60, give an empty path.
    if (tilePoint(x0, y0) == tilePoint(x1, y1))
        return {};
    return {{float(x1), float(y1)}};
}

Path findStraightPath(int, int, int x1, int y1, bool& blocked)
{
    blocked = false;
    return {{float(x1), float(y1)}};
}

void blockDynamicGrid(int, int, int) {}
void openDynamicGrid(int, int) {}
engine::Vec2 worldToScreen(int x, int y) { return CCamera::instance()->convertWorldToScreen(x, y); }

} // namespace charamap
