#include "FrameWork/FW_GameScene/CAstar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct Step {
    int dCol;
    int dRow;
    int weight;
};

// Neighbours in the order they are examined, clockwise from up-left (row -1 is up).
constexpr Step kSteps[8] = {
    {-1, -1, 14}, {0, -1, 10}, {1, -1, 14}, {1, 0, 10}, {1, 1, 14}, {0, 1, 10}, {-1, 1, 14}, {-1, 0, 10},
};
constexpr int kDiagonalWeight = 14;

int tileCentre(int tile) { return static_cast<int>((tile + 0.5) * CAstar::kTileSize); }

engine::Vec2 tileCentrePoint(const CAstarNode* node)
{
    return {static_cast<float>(tileCentre(node->col)), static_cast<float>(tileCentre(node->row))};
}

// The heuristic: ten times the straight distance in tiles, truncated.
int distanceCost(int dCol, int dRow)
{
    return static_cast<int>(10 * std::sqrt(static_cast<double>(dCol) * dCol + static_cast<double>(dRow) * dRow));
}

} // namespace

CAstar::CAstar() : _openList(new CBinaryHeap) {}

CAstar::~CAstar()
{
    delete _openList;
    for (CAstarNode* node : _nodes)
        delete node;
}

void CAstar::init(const int* values, int cols, int rows)
{
    _openList->clear(false);
    _closedList.clear();
    _activeDynamicBlocks.clear();
    _startNode = nullptr;
    _cols = std::max(cols, 0);
    _rows = std::max(rows, 0);
    const size_t count = static_cast<size_t>(_cols) * static_cast<size_t>(_rows);
    _nodes.reserve(count);
    while (_nodes.size() < count)
        _nodes.push_back(new CAstarNode);
    for (int row = 0; row < _rows; ++row)
        for (int col = 0; col < _cols; ++col) {
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(_cols) + static_cast<size_t>(col);
            _nodes[i]->init(col, row, values ? values[i] : CAstarNode::kWalk);
        }
}

CAstarNode* CAstar::getNodeByColAndRow(int col, int row) const
{
    if (col < 0 || col >= _cols || row < 0 || row >= _rows)
        return nullptr;
    return _nodes[static_cast<size_t>(row) * static_cast<size_t>(_cols) + static_cast<size_t>(col)];
}

int CAstar::getGridValueByColAndRow(int col, int row) const
{
    const CAstarNode* node = getNodeByColAndRow(col, row);
    return node ? node->value : 0;
}

void CAstar::setGridByColAndRow(int col, int row, int value)
{
    if (CAstarNode* node = getNodeByColAndRow(col, row))
        node->value = value;
}

void CAstar::clearAllNodeData()
{
    const size_t count = static_cast<size_t>(_cols) * static_cast<size_t>(_rows);
    for (size_t i = 0; i < count; ++i)
        _nodes[i]->value = 0;
}

void CAstar::setDynamicGridByColAndRow(int col, int row, int v)
{
    if (CAstarNode* node = getNodeByColAndRow(col, row))
        node->dynamicValue = v;
}

void CAstar::orDynamicGridByColAndRow(int col, int row, int v)
{
    if (CAstarNode* node = getNodeByColAndRow(col, row))
        node->dynamicValue |= v;
}

void CAstar::SetDynamicBlockState(int index, bool on)
{
    if (on)
        _activeDynamicBlocks.insert(index);
    else
        _activeDynamicBlocks.erase(index);
}

// A missing node counts as blocked, so no caller can step onto it by mistake.
bool CAstar::isBlockNode(const CAstarNode* node, bool withOccupancy) const
{
    if (!node)
        return true;
    if (node->value == CAstarNode::kBlock)
        return true;
    if (withOccupancy && node->dynamicValue == 1)
        return true;
    return node->value >= CAstarNode::kDynamicBlockFirst && node->value <= CAstarNode::kDynamicBlockLast &&
           isDynamicBlockOpen(node->value - CAstarNode::kDynamicBlockFirst);
}

engine::Vec2 CAstar::getTilePoint(int x, int y)
{
    return {static_cast<float>(x / kTileSize), static_cast<float>(y / kTileSize)};
}

engine::Vec2 CAstar::getPixelPoint(int col, int row)
{
    return {static_cast<float>(col * kTileSize), static_cast<float>(row * kTileSize)};
}

// Only the nodes the last search touched carry search state: the open and the closed ones.
void CAstar::clearLists()
{
    _openList->clear(false);
    for (CAstarNode* node : _closedList)
        node->reset(false);
    _closedList.clear();
}

CAstar::Path CAstar::findPath(int x0, int y0, int x1, int y1, bool withOccupancy)
{
    Path path;
    findPath(x0, y0, x1, y1, withOccupancy, path);
    return path;
}

void CAstar::findPath(int x0, int y0, int x1, int y1, bool withOccupancy, Path& out)
{
    out.clear();
    if (_cols == 0 || _rows == 0)
        return;
    clearLists();
    // A tile past the grid is pulled back to just past its edge, where no node is found.
    const auto clampTile = [](int tile, int count, int& pixel) {
        pixel = tileCentre(tile);
        if (tile > count) {
            tile = count;
            pixel = count * kTileSize;
        }
        return tile;
    };
    _startCol = clampTile(x0 / kTileSize, _cols, _startX);
    _startRow = clampTile(y0 / kTileSize, _rows, _startY);
    _endCol = clampTile(x1 / kTileSize, _cols, _endX);
    _endRow = clampTile(y1 / kTileSize, _rows, _endY);
    if (_startCol == _endCol && _startRow == _endRow)
        return;

    const CAstarNode* end = getNodeByColAndRow(_endCol, _endRow);
    if (!end)
        return;
    if (isBlockNode(end, withOccupancy)) {
        if (const CAstarNode* free = findFreeNodeAround(_endCol, _endRow, withOccupancy)) {
            _endCol = free->col;
            _endRow = free->row;
            _endX = tileCentre(_endCol);
            _endY = tileCentre(_endRow);
        }
    }

    _startNode = getNodeByColAndRow(_startCol, _startRow);
    if (!_startNode)
        return;
    // The start may itself be blocked (a character pushed into a wall): the search leaves it anyway.
    _startNode->reset(false);
    _startNode->listState = CAstarNode::kOpen;
    _openList->push(_startNode);
    while (CAstarNode* node = _openList->pop()) {
        node->listState = CAstarNode::kClosed;
        _closedList.push_back(node);
        if (node->col == _endCol && node->row == _endRow) {
            getPath(node, out);
            return;
        }
        expand(node, withOccupancy);
    }
}

// Rings of growing radius around a blocked end; each ring's left and right edges top to bottom,
// interleaved with its top and bottom edges left to right.
CAstarNode* CAstar::findFreeNodeAround(int col, int row, bool withOccupancy) const
{
    for (int r = 1; r <= _cols || r <= _rows; ++r) {
        const int top = std::max(row - r, 0);
        const int bottom = std::min(row + r, _rows);
        const int left = std::max(col - r, 0);
        const int right = std::min(col + r, _cols);
        const int height = std::abs(bottom - top);
        for (int k = 0; k <= height; ++k) {
            CAstarNode* candidates[4] = {
                getNodeByColAndRow(left, top + k),
                getNodeByColAndRow(right, top + k),
                getNodeByColAndRow(left + k, top),
                getNodeByColAndRow(left + k, bottom),
            };
            for (CAstarNode* candidate : candidates)
                if (isFree(candidate, withOccupancy))
                    return candidate;
        }
    }
    return nullptr;
}

// A diagonal step may not squeeze between blocked orthogonal neighbours; the grid's edge does
// not count as blocked.
bool CAstar::cutsCorner(const CAstarNode* from, const CAstarNode* to, bool withOccupancy) const
{
    const CAstarNode* vertical = getNodeByColAndRow(from->col, to->row);
    const CAstarNode* horizontal = getNodeByColAndRow(to->col, from->row);
    return (vertical && isBlockNode(vertical, withOccupancy)) || (horizontal && isBlockNode(horizontal, withOccupancy));
}

// The cost of a neighbour is the weight of the one step into it plus the heuristic, not the cost
// from the start: the search runs greedily towards the end and prefers straight steps on ties.
void CAstar::expand(CAstarNode* node, bool withOccupancy)
{
    for (const Step& step : kSteps) {
        CAstarNode* next = getNodeByColAndRow(node->col + step.dCol, node->row + step.dRow);
        if (!next || isBlockNode(next, withOccupancy) || next->listState == CAstarNode::kClosed)
            continue;
        if (step.weight == kDiagonalWeight && cutsCorner(node, next, withOccupancy))
            continue;
        const int h = distanceCost(std::abs(_endCol - next->col), std::abs(_endRow - next->row));
        const int f = step.weight + h;
        const bool open = next->listState == CAstarNode::kOpen;
        if (open && f >= next->f)
            continue;
        next->f = f;
        next->g = step.weight;
        next->h = h;
        next->parent = node;
        // An open node keeps its heap slot when its f drops.
        if (!open) {
            next->listState = CAstarNode::kOpen;
            _openList->push(next);
        }
    }
}

void CAstar::getPath(const CAstarNode* end, Path& out)
{
    _tilePath.clear();
    for (const CAstarNode* node = end; node; node = node->parent)
        _tilePath.push_back(tileCentrePoint(node));
    std::reverse(_tilePath.begin(), _tilePath.end());
    // The start tile is where the walker already is; the end becomes the exact end pixel.
    _tilePath.erase(_tilePath.begin());
    if (!_tilePath.empty())
        _tilePath.pop_back();
    _tilePath.emplace_back(static_cast<float>(_endX), static_cast<float>(_endY));
    getStraightPath(out, _tilePath, false);
}

void CAstar::getStraightPath(Path& out, const Path& in, bool withOccupancy) const
{
    engine::Vec2 current(static_cast<float>(_startX), static_cast<float>(_startY));
    const int last = static_cast<int>(in.size()) - 1;
    int first = 0;
    for (int j = last; j >= first;) {
        const engine::Vec2 point = in[static_cast<size_t>(j)];
        if (hasBlockInLine(static_cast<int>(current.x), static_cast<int>(current.y), static_cast<int>(point.x),
                           static_cast<int>(point.y), withOccupancy)) {
            --j;
            continue;
        }
        out.push_back(point);
        current = point;
        first = j + 1;
        j = last;
    }
}

// Walks the tiles along the major axis; in each, the tile the line enters and the one it leaves
// through must be free. The tile holding the far end is not tested.
bool CAstar::hasBlockInLine(int x0, int y0, int x1, int y1, bool withOccupancy) const
{
    const bool xMajor = std::abs(y1 - y0) < std::abs(x1 - x0);
    int e = xMajor ? x0 : y0;
    int f = xMajor ? x1 : y1;
    int g = xMajor ? y0 : x0;
    int h = xMajor ? y1 : x1;
    if (e > f) {
        std::swap(e, f);
        std::swap(g, h);
    }
    if (f == e)
        return false;
    const float slope = static_cast<float>(static_cast<double>(h - g) / static_cast<double>(f - e));
    const auto nodeAt = [this, xMajor](int major, int minor) {
        return xMajor ? getNodeByColAndRow(major, minor) : getNodeByColAndRow(minor, major);
    };
    int minor = g / kTileSize;
    for (int k = e / kTileSize; k < f / kTileSize; ++k) {
        if (!isFree(nodeAt(k, minor), withOccupancy))
            return true;
        const float leaving = static_cast<float>(k * kTileSize) * slope + static_cast<float>(kTileSize - e) * slope +
                              static_cast<float>(g);
        const int next = static_cast<int>((leaving + 0.5) / kTileSize);
        if (next != minor) {
            if (!isFree(nodeAt(k, next), withOccupancy))
                return true;
            minor = next;
        }
    }
    return false;
}

CAstar::Path CAstar::findStraightPath(int x0, int y0, int x1, int y1, bool& blocked)
{
    blocked = false;
    const engine::Vec2 start(static_cast<float>(x0), static_cast<float>(y0));
    // Straight at the target, else along one axis: vertically first, then horizontally.
    const int targets[3][2] = {{x1, y1}, {x0, y1}, {x1, y0}};
    for (const auto& target : targets) {
        const engine::Vec2 point = getStraightPoint(x0, y0, target[0], target[1], 0, 0, false, false);
        if (!(point == start))
            return {point};
    }
    blocked = true;
    return {};
}

engine::Vec2 CAstar::getStraightPoint(int x0, int y0, int x1, int y1, int fromEnd, int dist, bool withOccupancy,
                                      bool shorten)
{
    const engine::Vec2 start(static_cast<float>(x0), static_cast<float>(y0));
    const CAstarNode* startNode = getGridNodeByPos(x0, y0);
    if (startNode && isBlockNode(startNode, false)) {
        bool freeAround = false;
        for (int dc = -1; dc <= 1 && !freeAround; ++dc)
            for (int dr = -1; dr <= 1 && !freeAround; ++dr)
                freeAround = isFree(getNodeByColAndRow(startNode->col + dc, startNode->row + dr), false);
        if (!freeAround)
            return getGridNodeByPos(x1, y1) ? engine::Vec2(static_cast<float>(x1), static_cast<float>(y1)) : start;
    }

    const double angle = std::atan2(static_cast<double>(y1 - y0), static_cast<double>(x1 - x0));
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    const int distance = static_cast<int>(std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)));
    int travel = distance;
    double endX = x1;
    double endY = y1;
    if (dist != 0) {
        travel = shorten ? (dist < distance ? distance - dist : distance) : dist;
        endX = x0 + travel * cosA;
        endY = y0 + travel * sinA;
    }
    // A negative travel walks away from the target; the samples run along its length either way.
    const int length = std::abs(travel);
    const double sign = travel < 0 ? -1.0 : 1.0;
    const int step = std::min(length, kTileSize);
    if (step == 0)
        return start;

    bool reached = false;
    engine::Vec2 last = start;
    int previousCol = 0;
    int previousRow = 0;
    bool hasPrevious = false;
    for (int k = step; k <= length; k += step) {
        const double along = fromEnd == 0 ? k * sign : (k - step) * sign;
        const int px = static_cast<int>(fromEnd == 0 ? x0 + along * cosA : endX - along * cosA);
        const int py = static_cast<int>(fromEnd == 0 ? y0 + along * sinA : endY - along * sinA);
        const engine::Vec2 point(static_cast<float>(px), static_cast<float>(py));
        const int col = px / kTileSize;
        const int row = py / kTileSize;
        if (hasPrevious && col == previousCol && row == previousRow) {
            last = point;
            continue;
        }
        hasPrevious = true;
        previousCol = col;
        previousRow = row;
        const bool free = isFree(getNodeByColAndRow(col, row), withOccupancy);
        if (fromEnd != 0) {
            if (free)
                return point;
            continue;
        }
        if (!free)
            break;
        last = point;
        reached = true;
    }
    return fromEnd == 0 && reached ? last : start;
}
