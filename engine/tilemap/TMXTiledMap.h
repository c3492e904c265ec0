#pragma once
// An orthogonal TMX map in the scene: one TMXLayer child per tile layer (the first lowest), the
// tilesets they draw from, object groups and properties; optionally built with extra data that
// leaves out tiles hidden under upper layers.

#include "engine/scene/Node.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTilesets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// For each cell (row-major from the top-left), how many of the lowest tile layers leave their
// tile out there: those tiles are covered by the layers above and need not be drawn.
struct TMXExtraData {
    int width = 0, height = 0; // in tiles
    std::vector<uint8_t> hiddenLayerCounts;
};

// Empties the tiles the extra data names in the layers of the description (before they are
// built). Nothing changes, and false is returned, unless its size is the map's size in tiles
// and it has a count for every cell. Counts beyond the number of layers mean every layer.
bool applyExtraData(TMXMapInfo& map, const TMXExtraData& extra);

class TMXTiledMap : public Node {
public:
    // Null, with one log line, when the map cannot be read or a tileset picture cannot be loaded.
    static TMXTiledMap* create(const std::string& tmxFile, const TMXExtraData* extra = nullptr);
    // Relative references in the document resolve against tmxFile's folder.
    static TMXTiledMap* createWithXML(const std::string& xml, const std::string& tmxFile,
                                      const TMXExtraData* extra = nullptr);
    bool initWithMapInfo(std::unique_ptr<TMXMapInfo> map, const TMXExtraData* extra);

    // Tiles across and down, and the size of one tile in pixels.
    Size getMapSize() const { return _mapSize; }
    Size getTileSize() const { return _tileSize; }

    // The tile layer of that name among the map's children, or null.
    TMXLayer* getLayer(const std::string& layerName) const;
    // The tile layers among the children, lowest first.
    std::vector<TMXLayer*> getLayers() const;

    const std::vector<TMXObjectGroup>& getObjectGroups() const { return _objectGroups; }
    const TMXObjectGroup* getObjectGroup(const std::string& groupName) const;

    const ValueMap& getProperties() const { return _properties; }
    const Value& getProperty(const std::string& name) const { return valueAt(_properties, name); }
    // The properties of the tile a gid names (flags ignored), or null when it has none.
    const ValueMap* getPropertiesForGID(uint32_t gid) const;

    const std::string& getFileName() const { return _fileName; }
    const TMXTilesets& getTilesets() const { return *_tilesets; }

private:
    std::string _fileName;
    Size _mapSize;
    Size _tileSize;
    ValueMap _properties;
    std::vector<TMXObjectGroup> _objectGroups;
    std::shared_ptr<TMXTilesets> _tilesets;
};

} // namespace engine
