#pragma once
// What the characters ask of the current map and the camera, in one place: tile conversion,
// walkability, straight walks and path search, the dynamic blocks under characters, and screen
// positions.

#include "engine/base/Geometry.h"

#include <vector>

namespace charamap {

using Path = std::vector<engine::Vec2>;

engine::Vec2 tilePoint(int x, int y);
engine::Vec2 pixelPoint(int col, int row);
bool isWalk(int col, int row);
bool isBlock(int col, int row, bool withOccupancy);
// The farthest point reachable on the straight line from (x0, y0) toward (x1, y1).
engine::Vec2 straightPoint(int x0, int y0, int x1, int y1);
Path findPath(int x0, int y0, int x1, int y1, bool withOccupancy);
Path findStraightPath(int x0, int y0, int x1, int y1, bool& blocked);
void blockDynamicGrid(int col, int row, int value);
void openDynamicGrid(int col, int row);
// Screen position (y downwards) of a map point through the camera.
engine::Vec2 worldToScreen(int x, int y);

} // namespace charamap
