#pragma once
// Walkability grids drawn as text for the path finder's tests: '.' walkable, '#' blocked,
// 'a' alpha; every row the same length.

#include "FrameWork/FW_GameScene/CAstar.h"

#include <string>
#include <vector>

namespace testgrid {

inline std::vector<int> values(const std::vector<std::string>& rows)
{
    std::vector<int> out;
    for (const std::string& row : rows)
        for (char c : row)
            out.push_back(c == '#' ? CAstarNode::kBlock : c == 'a' ? CAstarNode::kAlpha : CAstarNode::kWalk);
    return out;
}

inline void load(CAstar& astar, const std::vector<std::string>& rows)
{
    const std::vector<int> grid = values(rows);
    astar.init(grid.data(), rows.empty() ? 0 : static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
}

// The centre pixel of a tile.
inline int centre(int tile) { return tile * CAstar::kTileSize + CAstar::kTileSize / 2; }

} // namespace testgrid
