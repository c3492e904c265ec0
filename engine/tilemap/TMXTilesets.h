#pragma once
// The tilesets of a built map, ready to draw: each one's texture (transparent colour keyed out)
// and the grid of tiles cut from it with its margin and spacing. Shared by the map's layers.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/resources/Texture2D.h"
#include "engine/tilemap/TMXMapInfo.h"

#include <string>
#include <vector>

namespace engine {

struct TMXTileset {
    TMXTilesetInfo info;
    RefPtr<Texture2D> texture; // null for tilesets without a single picture
    int columns = 0;
    int rows = 0;

    // The tile's region in texture pixels (top-left origin); false when the picture has no such tile.
    bool rectForLocalId(uint32_t localId, Rect& rect) const;
};

class TMXTilesets {
public:
    // Loads every tileset's picture. False with the reason when one is missing or cannot be decoded.
    bool load(const std::vector<TMXTilesetInfo>& infos, Size mapTileSize, std::string& error);

    size_t size() const { return _tilesets.size(); }
    const TMXTileset& operator[](size_t index) const { return _tilesets[index]; }
    // The index of the tileset holding the gid (flags ignored), or -1.
    int indexForGID(uint32_t gid) const;
    // The tileset holding the gid and the gid's local id in it, or null.
    const TMXTileset* find(uint32_t gid, uint32_t& localId) const;

    // Some tile reaches beyond its cell (bigger than the map's tiles, or offset), so cells must be
    // drawn in order and culling must look that far past the view.
    bool tilesOverhang() const { return _overhang > 0; }
    float getOverhang() const { return _overhang; }

private:
    std::vector<TMXTileset> _tilesets;
    float _overhang = 0;
};

} // namespace engine
