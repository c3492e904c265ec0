#pragma once
// The candidate search of hit areas: the characters on the grid cells of a disk of whole tiles,
// collected into a fixed list in identifier order. The search reuses its buffers, so an area
// checked every frame allocates nothing.

#include "FrameWork/chara/CHARA_ID.h"
#include "engine/base/Geometry.h"

#include <array>

// Candidates in identifier order, each once. The grid search gives at most 30 of them and the
// player may join them.
class SkillHitCandidates {
public:
    static constexpr int kCapacity = 32;

    void clear() { m_count = 0; }
    // Keeps the order; an identifier already listed, or one past the capacity, is dropped.
    void insert(const CHARA_ID& id);
    bool contains(const CHARA_ID& id) const;
    void erase(const CHARA_ID* at);
    int size() const { return m_count; }
    const CHARA_ID* begin() const { return m_ids.data(); }
    const CHARA_ID* end() const { return m_ids.data() + m_count; }

private:
    std::array<CHARA_ID, kCapacity> m_ids{};
    int m_count = 0;
};

namespace skillhit {

// Map tiles are this many pixels square.
inline constexpr float kTilePixels = 32.0f;

// The base candidate cap of a skill: 10, or 30 for a lock range of 480 or more.
int candidateCap(int lockRange);
// The grid search prefers other types for a caster of type 2.
int searchMode(int casterType);

// Replaces out with the characters standing on the tiles of the disk around the centre: the
// tiles of the square of half-size halfSize (pixels) whose distance in tiles to the square's
// middle tile is at most tileRadius. At most cap of them (the grid's priority types of the mode
// first).
void searchTileDisk(engine::Vec2 centre, float halfSize, float tileRadius, int cap, int mode,
                    SkillHitCandidates& out);

// Whole-pixel distance between two points, each coordinate difference truncated first.
int truncatedDistance(float dx, float dy);

} // namespace skillhit
