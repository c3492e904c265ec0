/*
 * Finds the characters standing on a disk of map tiles. Pixel bounds become a tile square, the
 * tiles near its middle are collected in a shared buffer, and the grid manager fills the candidate
 * set from them. That set is a fixed array kept sorted and free of duplicates, which its binary
 * searches rely on.
 */
#include "FrameWork/battle/SkillHitSearch.h"

#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CCharaGridMgr.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kLargeLockRange = 480;
constexpr int kCap = 10;
constexpr int kLargeCap = 30;

// The tiles of the search, kept from one check to the next (main thread only). Nothing that can
// call a script runs while they are in use, so nested checks cannot disturb them.
struct SearchBuffers {
    std::vector<std::pair<int, int>> tiles;
};

SearchBuffers& buffers()
{
    static SearchBuffers instance;
    return instance;
}

} // namespace

void SkillHitCandidates::insert(const CHARA_ID& id)
{
    const auto at = std::lower_bound(m_ids.begin(), m_ids.begin() + m_count, id);
    // A duplicate is ignored, and once the set is full a new identifier is dropped, even one that
    // would sort first.
    if ((at != m_ids.begin() + m_count && *at == id) || m_count == kCapacity)
        return;
    // Moves from the back, because the source and target ranges overlap.
    std::move_backward(at, m_ids.begin() + m_count, m_ids.begin() + m_count + 1);
    *at = id;
    ++m_count;
}

bool SkillHitCandidates::contains(const CHARA_ID& id) const { return std::binary_search(begin(), end(), id); }

// The pointer must be to a stored element; pointers to later elements then refer to their
// successors.
void SkillHitCandidates::erase(const CHARA_ID* at)
{
    const auto index = at - m_ids.data();
    std::move(m_ids.begin() + index + 1, m_ids.begin() + m_count, m_ids.begin() + index);
    --m_count;
}

namespace skillhit {

// The limit itself counts as large: 479 gives 10 and 480 gives 30.
int candidateCap(int lockRange) { return lockRange >= kLargeLockRange ? kLargeCap : kCap; }

int searchMode(int casterType) { return casterType == 2 ? 1 : 0; }

void searchTileDisk(engine::Vec2 centre, float halfSize, float tileRadius, int cap, int mode,
                    SkillHitCandidates& out)
{
    // Cleared first, so the early return below leaves an empty result.
    out.clear();
    const CGameMap* map = CGameMap::instance();
    const engine::Vec2 a = map->getTilePoint(int(std::trunc(centre.x - halfSize)), int(std::trunc(centre.y - halfSize)));
    const engine::Vec2 b = map->getTilePoint(int(std::trunc(centre.x + halfSize)), int(std::trunc(centre.y + halfSize)));
    const int firstCol = int(a.x), lastCol = int(b.x);
    const int firstRow = int(a.y), lastRow = int(b.y);
    // Truncated to a whole tile: columns 4 to 9 have their middle at 6.5, which becomes 6.
    const int midCol = int(std::trunc(a.x + (b.x - a.x) * 0.5f));
    const int midRow = int(std::trunc(a.y + (b.y - a.y) * 0.5f));
    const float limit = tileRadius * tileRadius;

    SearchBuffers& scratch = buffers();
    scratch.tiles.clear();
    for (int col = firstCol; col <= lastCol; ++col) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const int dc = col - midCol, dr = row - midRow;
            // Compares squares to avoid a root. With radius 2 the tile at (2, 0) is kept, 4
            // against 4, and (2, 1) is not, 5 against 4.
            if (float(dc * dc + dr * dr) <= limit)
                scratch.tiles.emplace_back(col, row);
        }
    }
    int count = std::min(cap, SkillHitCandidates::kCapacity);
    if (count <= 0 || scratch.tiles.empty())
        return;
    CCharaGridMgr::Instance()->getRoleArrayCRVector(scratch.tiles, out, count, mode);
}

int truncatedDistance(float dx, float dy)
{
    // Each offset loses its fraction before the root is taken: 3.9 and 4.9 count as 3 and 4 and
    // give 5.
    const double x = std::trunc(dx), y = std::trunc(dy);
    return int(std::trunc(std::sqrt(x * x + y * y)));
}

} // namespace skillhit
