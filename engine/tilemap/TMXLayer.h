#pragma once
// One tile layer of a map: the gids of its cells, drawn as quads batched per tileset texture and
// culled to the cells in view, with tile animations played; tiles can be read, replaced and removed.

#include "engine/renderer/RenderTypes.h"
#include "engine/scene/Node.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTilesets.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class TMXLayer : public Node {
public:
    // Takes the layer's cells; null when the layer cannot be built.
    static TMXLayer* create(TMXLayerInfo info, std::shared_ptr<const TMXTilesets> tilesets, Size mapTileSize);
    bool initWithInfo(TMXLayerInfo info, std::shared_ptr<const TMXTilesets> tilesets, Size mapTileSize);

    const std::string& getLayerName() const { return _name; }
    // Tiles across and down.
    Size getLayerSize() const { return Size(float(_width), float(_height)); }
    Size getMapTileSize() const { return _tileSize; }
    // Row-major from the top-left cell, flip flags included.
    const std::vector<uint32_t>& getTiles() const { return _gids; }

    // Cells are (column, row) counted from the top-left. The gid without its flip flags, 0 for an
    // empty cell or one outside the layer; `flags` receives the flip flags.
    uint32_t getTileGIDAt(const Vec2& cell, uint32_t* flags = nullptr) const;
    // The gid may carry flip flags (or they are given apart). Gids that name no tile of the tilesets
    // are refused and logged, like cells outside the layer; gid 0 empties the cell.
    void setTileGID(uint32_t gid, const Vec2& cell);
    void setTileGID(uint32_t gid, const Vec2& cell, uint32_t flags);
    void removeTileAt(const Vec2& cell);
    // The lower-left corner of the cell in the layer's space.
    Vec2 getPositionAt(const Vec2& cell) const;

    const ValueMap& getProperties() const { return _properties; }
    const Value& getProperty(const std::string& name) const { return valueAt(_properties, name); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Advances the tile animations.
    void update(float dt) override;

protected:
    void updateColor() override { _quadsDirty = true; }

private:
    struct CellRange {
        int firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
        bool operator==(const CellRange&) const = default;
    };
    struct Batch {
        int tileset = -1;
        std::vector<V3F_C4B_T2F_Quad> quads;
    };
    struct Animation {
        const std::vector<TMXAnimationFrame>* frames = nullptr;
        uint64_t totalMs = 0;
        uint32_t shownTileId = 0;
    };

    bool cellIndex(const Vec2& cell, size_t& index) const;
    bool namesATile(uint32_t gid) const;
    void reportUndrawableTiles() const;
    void trackAnimation(uint32_t gid);
    CellRange visibleCells(const Renderer* renderer, const Mat4& transform) const;
    void rebuildQuads(const CellRange& range);
    void addTileQuad(int column, int row, uint32_t gid);
    Batch& batchFor(int tileset);

    std::string _name;
    int _width = 0, _height = 0;
    Size _tileSize;
    std::vector<uint32_t> _gids;
    ValueMap _properties;
    std::shared_ptr<const TMXTilesets> _tilesets;

    std::unordered_map<uint32_t, Animation> _animations; // by gid without flags
    double _animationTimeMs = 0;

    std::vector<Batch> _batches;
    CellRange _builtRange;
    bool _quadsDirty = true;
};

} // namespace engine
