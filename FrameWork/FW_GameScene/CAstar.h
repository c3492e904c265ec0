#pragma once
// The path finder: the walkability grid of the current map (values, occupancy, active dynamic
// blocks), the one blocking test, A* paths straightened into waypoints, and straight-line walks.

#include "FrameWork/FW_GameScene/CAstarNode.h"
#include "FrameWork/FW_GameScene/CBinaryHeap.h"
#include "engine/base/Geometry.h"

#include <set>
#include <vector>

class CAstar {
public:
    static constexpr int kTileSize = 32;
    using Path = std::vector<engine::Vec2>;

    CAstar();
    ~CAstar();
    CAstar(const CAstar&) = delete;
    CAstar& operator=(const CAstar&) = delete;

    // Grid store.
    // (Re)initialises the grid from values[row * cols + col], reusing the node objects it has.
    void init(const int* values, int cols, int rows);
    CAstarNode* getNodeByColAndRow(int col, int row) const;
    CAstarNode* getGridNodeByTilePos(int col, int row) const { return getNodeByColAndRow(col, row); }
    CAstarNode* getGridNodeByPos(int x, int y) const { return getNodeByColAndRow(x / kTileSize, y / kTileSize); }
    int getGridValueByColAndRow(int col, int row) const;
    void setGridByColAndRow(int col, int row, int value);
    void clearAllNodeData();
    int getMaxGridCol() const { return _cols; }
    int getMaxGridRow() const { return _rows; }
    void setDynamicGridByColAndRow(int col, int row, int v);
    void orDynamicGridByColAndRow(int col, int row, int v);
    void SetDynamicBlockState(int index, bool on);
    void CloseAllDynamicBlock() { _activeDynamicBlocks.clear(); }
    bool isDynamicBlockOpen(int index) const { return _activeDynamicBlocks.count(index) != 0; }
    // The one blocking test of the whole system.
    bool isBlockNode(const CAstarNode* node, bool withOccupancy) const;

    // Search. Paths are map pixels in walking order, without the starting point.
    Path findPath(int x0, int y0, int x1, int y1, bool withOccupancy);
    // The same into out (cleared first), so a caller that keeps out allocates nothing.
    void findPath(int x0, int y0, int x1, int y1, bool withOccupancy, Path& out);
    Path findStraightPath(int x0, int y0, int x1, int y1, bool& blocked);
    engine::Vec2 getStraightPoint(int x0, int y0, int x1, int y1, int fromEnd, int dist, bool withOccupancy,
                                  bool shorten);
    bool hasBlockInLine(int x0, int y0, int x1, int y1, bool withOccupancy) const;
    // Keeps the farthest points of in that can be reached in a straight line, from the start pixel on.
    void getStraightPath(Path& out, const Path& in, bool withOccupancy) const;

    static engine::Vec2 getTilePoint(int x, int y);
    static engine::Vec2 getPixelPoint(int col, int row);

    // The last search's ends (tile centres; the end possibly moved out of a wall).
    int startPixelX() const { return _startX; }
    int startPixelY() const { return _startY; }
    int endPixelX() const { return _endX; }
    int endPixelY() const { return _endY; }

private:
    void clearLists();
    bool isFree(const CAstarNode* node, bool withOccupancy) const { return node && !isBlockNode(node, withOccupancy); }
    CAstarNode* findFreeNodeAround(int col, int row, bool withOccupancy) const;
    bool cutsCorner(const CAstarNode* from, const CAstarNode* to, bool withOccupancy) const;
    void expand(CAstarNode* node, bool withOccupancy);
    void getPath(const CAstarNode* end, Path& out);

    std::vector<CAstarNode*> _nodes;
    CBinaryHeap* _openList;
    std::vector<CAstarNode*> _closedList;
    std::set<int> _activeDynamicBlocks;
    int _startX = 0;
    int _startY = 0;
    int _endX = 0;
    int _endY = 0;
    int _cols = 0;
    int _rows = 0;
    int _startCol = 0;
    int _startRow = 0;
    int _endCol = 0;
    int _endRow = 0;
    CAstarNode* _startNode = nullptr;
    // The tile centres of the last path before straightening, kept to reuse its storage.
    Path _tilePath;
};
