/*
 * Builds the scene node of a map from its parsed description. Both create functions parse first
 * and pass the description to initWithMapInfo, which loads the tilesets, copies what the node
 * keeps, blanks hidden cells and turns each layer into a child. The description is destroyed when
 * that returns, so later lookups use the node's own children, object groups and tilesets.
 */
#include "engine/tilemap/TMXTiledMap.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

bool applyExtraData(TMXMapInfo& map, const TMXExtraData& extra)
{
    const Size mapSize = map.getMapSize();
    if (extra.width != int(mapSize.width) || extra.height != int(mapSize.height) ||
        extra.hiddenLayerCounts.size() < size_t(extra.width) * size_t(extra.height))
        return false;
    auto& layers = map.getLayers();
    for (int y = 0; y < extra.height; ++y)
        for (int x = 0; x < extra.width; ++x) {
            // With three layers, a count of 2 empties layers 0 and 1 and leaves the top one; a
            // count of 200 is cut to 3.
            const size_t count =
                std::min<size_t>(extra.hiddenLayerCounts[size_t(y) * size_t(extra.width) + size_t(x)], layers.size());
            for (size_t i = 0; i < count; ++i) {
                TMXLayerInfo& layer = layers[i];
                // A layer may be smaller than the map, so the cell is tested against the layer and
                // indexed by the layer's own width: cell (3, 2) of a layer 10 wide is entry 23.
                if (x < layer.width && y < layer.height)
                    layer.gids[size_t(y) * size_t(layer.width) + size_t(x)] = 0;
            }
        }
    return true;
}

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile, const TMXExtraData* extra)
{
    auto map = TMXMapInfo::create(tmxFile);
    if (!map)
        return nullptr;
    // The node is allocated only once the description exists, so an unreadable map leaves no node
    // behind.
    auto* tiledMap = new TMXTiledMap();
    return autoreleaseIfInitialized(tiledMap, tiledMap->initWithMapInfo(std::move(map), extra));
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& xml, const std::string& tmxFile, const TMXExtraData* extra)
{
    auto map = TMXMapInfo::createWithXML(xml, tmxFile);
    if (!map)
        return nullptr;
    auto* tiledMap = new TMXTiledMap();
    return autoreleaseIfInitialized(tiledMap, tiledMap->initWithMapInfo(std::move(map), extra));
}

bool TMXTiledMap::initWithMapInfo(std::unique_ptr<TMXMapInfo> map, const TMXExtraData* extra)
{
    if (!map || !Node::init())
        return false;
    _fileName = map->getFileName();
    _mapSize = map->getMapSize();
    _tileSize = map->getTileSize();
    auto tilesets = std::make_shared<TMXTilesets>();
    std::string error;
    // This has to succeed before any layer is built, as the layers are handed these tilesets and
    // share their ownership.
    if (!tilesets->load(map->getTilesets(), _tileSize, error)) {
        logError("<TMXTiledMap> %s: %s", _fileName.c_str(), error.c_str());
        return false;
    }
    _tilesets = tilesets;
    _properties = map->getProperties();
    _objectGroups = map->getObjectGroups();
    // Cells must be emptied now, because the loop below moves the layers out of the description.
    // The result is ignored: extra data of the wrong size leaves the map with all its tiles.
    if (extra)
        applyExtraData(*map, *extra);
    setContentSize(Size(_mapSize.width * _tileSize.width, _mapSize.height * _tileSize.height));
    // Fading or tinting the map fades or tints every layer.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    int z = 0;
    for (TMXLayerInfo& info : map->getLayers()) {
        // Copied because the move below takes the info's own name, which the log line and addChild
        // still need.
        const std::string name = info.name;
        TMXLayer* layer = TMXLayer::create(std::move(info), _tilesets, _tileSize);
        if (!layer) {
            logError("<TMXTiledMap> %s: layer '%s' cannot be built", _fileName.c_str(), name.c_str());
            return false;
        }
        addChild(layer, z++, name);
    }
    return true;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    // Other kinds of node may be children as well, and the cast skips them. Of several layers with
    // one name the first child wins.
    for (Node* child : getChildren())
        if (auto* layer = dynamic_cast<TMXLayer*>(child); layer && layer->getLayerName() == layerName)
            return layer;
    return nullptr;
}

std::vector<TMXLayer*> TMXTiledMap::getLayers() const
{
    std::vector<TMXLayer*> layers;
    for (Node* child : getChildren())
        if (auto* layer = dynamic_cast<TMXLayer*>(child))
            layers.push_back(layer);
    return layers;
}

// Takes the first group of that name. The pointer leads into the map's own list, so it must not
// outlive the map.
const TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    const auto it = std::find_if(_objectGroups.begin(), _objectGroups.end(),
                                 [&groupName](const TMXObjectGroup& group) { return group.name == groupName; });
    return it == _objectGroups.end() ? nullptr : &*it;
}

const ValueMap* TMXTiledMap::getPropertiesForGID(uint32_t gid) const
{
    // find strips the flip flags, so with a first gid of 1, gid 0x80000005 looks up local id 4. An
    // unknown gid and a tile without properties both give null.
    uint32_t localId = 0;
    const TMXTileset* tileset = _tilesets->find(gid, localId);
    if (!tileset)
        return nullptr;
    const auto found = tileset->info.tileProperties.find(localId);
    return found == tileset->info.tileProperties.end() ? nullptr : &found->second;
}

} // namespace engine
