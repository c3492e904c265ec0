#pragma once
// The description of an orthogonal TMX map as read from its file: map and tile sizes, tilesets
// (embedded or external), tile layers with their gids, object groups and properties. No textures:
// reading a map's description is also how its resources are checked.

#include "engine/base/Geometry.h"
#include "engine/resources/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// The high bits of a gid say how the tile is flipped; the rest names the tile.
enum TMXTileFlags : uint32_t {
    TMX_TILE_HORIZONTAL_FLAG = 0x80000000u,
    TMX_TILE_VERTICAL_FLAG = 0x40000000u,
    TMX_TILE_DIAGONAL_FLAG = 0x20000000u,
    // Hexagonal maps only; masked off like the others.
    TMX_TILE_ROTATED_HEXAGONAL_FLAG = 0x10000000u,
    TMX_TILE_FLIPPED_ALL = 0xF0000000u,
    TMX_TILE_GID_MASK = 0x0FFFFFFFu,
};

struct TMXAnimationFrame {
    uint32_t tileId = 0; // local id in the same tileset
    uint32_t durationMs = 0;
};

struct TMXTilesetInfo {
    std::string name;
    uint32_t firstGid = 1;
    Size tileSize;
    int spacing = 0;
    int margin = 0;
    // Where the tiles are drawn relative to their cell: x to the right, y downwards, in pixels.
    Vec2 tileOffset;
    // The picture all tiles are cut from, resolved against the map's (or tileset file's) folder;
    // empty for tilesets without a single picture (image collections), whose tiles are not drawn.
    std::string imageSource;
    Size imageSize; // as the file states it (0 when absent); the loaded picture decides
    bool hasTransparentColor = false;
    Color3B transparentColor;
    ValueMap properties;
    // By local tile id.
    std::unordered_map<uint32_t, ValueMap> tileProperties;
    std::unordered_map<uint32_t, std::vector<TMXAnimationFrame>> animations;
};

struct TMXLayerInfo {
    std::string name;
    int width = 0, height = 0; // in tiles
    // Row-major from the top-left cell, flip flags included; 0 is an empty cell.
    std::vector<uint32_t> gids;
    bool visible = true;
    float opacity = 1;
    // Pixels, x to the right, y downwards (group offsets added).
    Vec2 offset;
    ValueMap properties;
};

struct TMXObject {
    enum class Shape { Rectangle, Ellipse, Point, Polygon, Polyline };
    int id = 0;
    std::string name;
    std::string type;
    // Map pixels, origin at the map's top-left corner, y downwards, as the file has them.
    Vec2 position;
    Size size;
    float rotation = 0; // degrees, clockwise
    uint32_t gid = 0;   // tile objects; flip flags included
    bool visible = true;
    Shape shape = Shape::Rectangle;
    // Polygon and polyline points relative to the position.
    std::vector<Vec2> points;
    ValueMap properties;
};

struct TMXObjectGroup {
    std::string name;
    Vec2 offset;
    float opacity = 1;
    bool visible = true;
    ValueMap properties;
    std::vector<TMXObject> objects;

    // The first object of that name, or null.
    const TMXObject* getObject(const std::string& objectName) const;
};

class TMXMapInfo {
public:
    // Null, with one log line naming the file and the fault, when the map cannot be read.
    static std::unique_ptr<TMXMapInfo> create(const std::string& tmxFile);
    // The document text; relative tileset and picture references resolve against tmxFile's folder.
    static std::unique_ptr<TMXMapInfo> createWithXML(const std::string& xml, const std::string& tmxFile);

    const std::string& getFileName() const { return _fileName; }
    // Tiles across and down.
    Size getMapSize() const { return _mapSize; }
    Size getTileSize() const { return _tileSize; }
    const ValueMap& getProperties() const { return _properties; }
    // Ordered by first gid.
    const std::vector<TMXTilesetInfo>& getTilesets() const { return _tilesets; }
    // Tile layers in drawing order: the first is the lowest.
    std::vector<TMXLayerInfo>& getLayers() { return _layers; }
    const std::vector<TMXLayerInfo>& getLayers() const { return _layers; }
    const std::vector<TMXObjectGroup>& getObjectGroups() const { return _objectGroups; }

private:
    friend class TMXMapReader;
    TMXMapInfo() = default;

    std::string _fileName;
    Size _mapSize;
    Size _tileSize;
    ValueMap _properties;
    std::vector<TMXTilesetInfo> _tilesets;
    std::vector<TMXLayerInfo> _layers;
    std::vector<TMXObjectGroup> _objectGroups;
};

} // namespace engine
