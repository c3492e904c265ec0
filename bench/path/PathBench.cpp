// The path finder on two 256 x 256 grids, a maze (one winding corridor system, corner to corner)
// and an open field with scattered rocks, against a textbook A* on the same grids in the same
// run: accumulated cost, octile heuristic, a binary heap with lazy deletion, the same blocking
// and corner rule, its arrays reused across searches. The path finder's time includes turning
// the tile path into straight waypoints; the reference stops at the tile path.
//
// allocs_per_search counts heap allocations of one search once the path vector and the lists
// have grown: the steady state allocates nothing. BM_LineTest reports line tests per second.

#include "FrameWork/FW_GameScene/CAstar.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <queue>
#include <vector>

namespace {

std::atomic<int64_t> gAllocations{0};

} // namespace

// Our own replacements, so the benchmark sees every allocation; the pairing is ours to keep.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kSize = 256;

// A small deterministic generator, so every run measures the same grids.
struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// A perfect maze carved by depth-first search over the odd tiles; the last row and column stay wall.
std::vector<int> makeMaze()
{
    std::vector<int> grid(kSize * kSize, 1);
    Lcg rng{12345};
    const int cells = (kSize - 1) / 2;
    std::vector<int> stack{0};
    std::vector<bool> seen(size_t(cells * cells), false);
    seen[0] = true;
    grid[1 * kSize + 1] = 0;
    while (!stack.empty()) {
        const int cell = stack.back();
        const int cx = cell % cells, cy = cell / cells;
        int options[4], count = 0;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int i = 0; i < 4; ++i) {
            const int nx = cx + dx[i], ny = cy + dy[i];
            if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !seen[size_t(ny * cells + nx)])
                options[count++] = i;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int i = options[rng.next() % uint32_t(count)];
        const int nx = cx + dx[i], ny = cy + dy[i];
        seen[size_t(ny * cells + nx)] = true;
        grid[size_t((2 * cy + 1 + dy[i]) * kSize + 2 * cx + 1 + dx[i])] = 0;
        grid[size_t((2 * ny + 1) * kSize + 2 * nx + 1)] = 0;
        stack.push_back(ny * cells + nx);
    }
    return grid;
}

// Open ground with one tile in eight a rock, the corners kept free.
std::vector<int> makeField()
{
    std::vector<int> grid(kSize * kSize, 0);
    Lcg rng{777};
    for (int& value : grid)
        value = rng.next() % 8 == 0 ? 1 : 0;
    grid[size_t(1 * kSize + 1)] = 0;
    grid[size_t((kSize - 3) * kSize + kSize - 3)] = 0;
    return grid;
}

// The textbook search: f = g + h with g accumulated from the start.
class TextbookAstar {
public:
    explicit TextbookAstar(const std::vector<int>& grid)
        : _grid(grid), _g(grid.size()), _parent(grid.size()), _closed(grid.size())
    {
    }

    // The tile path from start to end (tile indices, end first); empty when there is none.
    const std::vector<int>& find(int start, int end)
    {
        std::fill(_g.begin(), _g.end(), INT32_MAX);
        std::fill(_closed.begin(), _closed.end(), 0);
        _path.clear();
        _open = {};
        _g[size_t(start)] = 0;
        _open.push({heuristic(start, end), start});
        while (!_open.empty()) {
            const int node = _open.top().second;
            _open.pop();
            if (_closed[size_t(node)])
                continue;
            _closed[size_t(node)] = 1;
            if (node == end) {
                for (int n = end; n != start; n = _parent[size_t(n)])
                    _path.push_back(n);
                _path.push_back(start);
                return _path;
            }
            expand(node, end);
        }
        return _path;
    }

private:
    using Entry = std::pair<int, int>;
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const { return a.first > b.first; }
    };

    bool blocked(int x, int y) const { return x < 0 || y < 0 || x >= kSize || y >= kSize || _grid[size_t(y * kSize + x)] == 1; }

    static int heuristic(int a, int b)
    {
        const int dx = std::abs(a % kSize - b % kSize), dy = std::abs(a / kSize - b / kSize);
        return 10 * (dx + dy) - 6 * std::min(dx, dy);
    }

    void expand(int node, int end)
    {
        const int x = node % kSize, y = node / kSize;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || blocked(x + dx, y + dy))
                    continue;
                if (dx != 0 && dy != 0 && (blocked(x, y + dy) || blocked(x + dx, y)))
                    continue;
                const int next = (y + dy) * kSize + x + dx;
                const int g = _g[size_t(node)] + (dx != 0 && dy != 0 ? 14 : 10);
                if (_closed[size_t(next)] || g >= _g[size_t(next)])
                    continue;
                _g[size_t(next)] = g;
                _parent[size_t(next)] = node;
                _open.push({g + heuristic(next, end), next});
            }
    }

    const std::vector<int>& _grid;
    std::vector<int> _g;
    std::vector<int> _parent;
    std::vector<uint8_t> _closed;
    std::vector<int> _path;
    std::priority_queue<Entry, std::vector<Entry>, Later> _open;
};

// From tile (1, 1) to tile (253, 253), the maze's far corner.
constexpr int kFarTile = kSize - 3;
constexpr int kNear = CAstar::kTileSize + CAstar::kTileSize / 2;
constexpr int kFar = kFarTile * CAstar::kTileSize + CAstar::kTileSize / 2;

void runPathFinder(benchmark::State& state, const std::vector<int>& grid)
{
    CAstar astar;
    astar.init(grid.data(), kSize, kSize);
    CAstar::Path path;
    astar.findPath(kNear, kNear, kFar, kFar, false, path);
    const int64_t before = gAllocations;
    int64_t searches = 0;
    for (auto _ : state) {
        astar.findPath(kNear, kNear, kFar, kFar, false, path);
        benchmark::DoNotOptimize(path.data());
        ++searches;
    }
    state.counters["waypoints"] = double(path.size());
    state.counters["allocs_per_search"] = double(gAllocations - before) / double(searches);
}

void runTextbook(benchmark::State& state, const std::vector<int>& grid)
{
    TextbookAstar astar(grid);
    const int start = 1 * kSize + 1, end = kFarTile * kSize + kFarTile;
    size_t tiles = 0;
    for (auto _ : state) {
        tiles = astar.find(start, end).size();
        benchmark::DoNotOptimize(tiles);
    }
    state.counters["tiles"] = double(tiles);
}

const std::vector<int>& maze()
{
    static const std::vector<int> grid = makeMaze();
    return grid;
}
const std::vector<int>& field()
{
    static const std::vector<int> grid = makeField();
    return grid;
}

void BM_PathFinder_Maze(benchmark::State& state) { runPathFinder(state, maze()); }
void BM_TextbookAstar_Maze(benchmark::State& state) { runTextbook(state, maze()); }
void BM_PathFinder_Field(benchmark::State& state) { runPathFinder(state, field()); }
void BM_TextbookAstar_Field(benchmark::State& state) { runTextbook(state, field()); }

// Segments of up to 20 tiles across the field, blocked or not.
void BM_LineTest(benchmark::State& state)
{
    CAstar astar;
    astar.init(field().data(), kSize, kSize);
    std::vector<int> segments;
    Lcg rng{99};
    for (int i = 0; i < 4096; ++i) {
        const int x0 = int(rng.next() % (kSize * CAstar::kTileSize)), y0 = int(rng.next() % (kSize * CAstar::kTileSize));
        const int span = 20 * CAstar::kTileSize;
        segments.insert(segments.end(), {x0, y0, std::clamp(x0 + int(rng.next() % uint32_t(2 * span)) - span, 0, kSize * 32 - 1),
                                         std::clamp(y0 + int(rng.next() % uint32_t(2 * span)) - span, 0, kSize * 32 - 1)});
    }
    size_t i = 0;
    int blocked = 0;
    for (auto _ : state) {
        blocked += astar.hasBlockInLine(segments[i], segments[i + 1], segments[i + 2], segments[i + 3], false);
        i = (i + 4) % segments.size();
    }
    benchmark::DoNotOptimize(blocked);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_PathFinder_Maze)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookAstar_Maze)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathFinder_Field)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookAstar_Field)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineTest);

BENCHMARK_MAIN();
