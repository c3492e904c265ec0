/*
 * Reads a TMX map, given as a file or as XML text, into a TMXMapInfo of tilesets, tile layers,
 * object groups and properties. createWithXML hands an empty map to a TMXMapReader, which fills it
 * in place: the map's size first, then its children in document order, descending into groups with
 * their accumulated state. References to tileset files and pictures are resolved through one
 * TMXReferencePath. A reading method that meets a fault returns false, the false travels straight
 * up, and the half-filled map is discarded with the reason logged.
 */
#include "engine/tilemap/TMXMapInfo.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/tilemap/TMXReferencePath.h"
#include "engine/tilemap/TMXTileData.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Bounds on what a map file may ask for, so a hostile header cannot make us allocate without limit.
constexpr int64_t kMaxTilesPerLayer = int64_t(1) << 24;
// Also limits tile sizes, spacing and margin. Two sides at this limit multiply to 4294967296, more
// than a 32-bit int holds, so cell counts are compared as int64_t. Whole numbers up to it are
// exact in a float, so the map size survives being kept in a Size and read back by readLayer.
constexpr int kMaxSide = 1 << 16;
// Deeper than any editor nests groups or class properties; bounds the recursion.
constexpr int kMaxDepth = 32;

using Folder = TMXReferencePath::Folder;

// Opacity, offsets and visibility that a group passes down to what it holds.
struct GroupState {
    Vec2 offset;
    float opacity = 1;
    bool visible = true;
};

float clampedOpacity(float value) { return value >= 0 ? std::min(value, 1.0f) : 0.0f; }

// Text such as "nan" or "inf" can parse as a number; the check keeps it out of the offset sums,
// where it would spread to everything nested below.
float finiteFloat(const pugi::xml_node& node, const char* name, float fallback = 0)
{
    const float value = node.attribute(name).as_float(fallback);
    return std::isfinite(value) ? value : fallback;
}

Vec2 offsetOf(const pugi::xml_node& node) { return {finiteFloat(node, "offsetx"), finiteFloat(node, "offsety")}; }

// Builds a new state and leaves outer alone, so siblings start from the same values. Offsets add,
// opacities multiply and one hidden ancestor hides the whole branch: opacity 0.5 inside 0.5 gives
// 0.25. Layers and object groups go through it too, for their own attributes.
GroupState inside(const GroupState& outer, const pugi::xml_node& node)
{
    GroupState state;
    state.offset = outer.offset + offsetOf(node);
    state.opacity = outer.opacity * clampedOpacity(finiteFloat(node, "opacity", 1));
    state.visible = outer.visible && node.attribute("visible").as_int(1) != 0;
    return state;
}

// Drops an optional '#', then an optional leading alpha pair: "#80ff8000" becomes "ff8000" and
// gives 255, 128, 0. The digits are checked before strtoul, which by itself would accept signs,
// spaces or a "0x" prefix. A failure leaves color untouched.
bool parseHexColor(std::string text, Color3B& color)
{
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    // "#aarrggbb" carries an alpha in front that a transparent colour does not use.
    if (text.size() == 8)
        text.erase(0, 2);
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    color = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return true;
}

// Appends pairs written as in "0,0 32,16". The comma must follow x directly, but strtof skips
// blanks before y, so "1, 2" passes and "1 ,2" does not. Empty text, an unpaired number or a value
// that is not finite fails, and points read before the fault stay in the list.
bool parsePoints(const char* text, std::vector<Vec2>& points)
{
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p)
            return !points.empty();
        char* end = nullptr;
        const float x = std::strtof(p, &end);
        if (end == p || *end != ',')
            return false;
        p = end + 1;
        const float y = std::strtof(p, &end);
        if (end == p || !std::isfinite(x) || !std::isfinite(y))
            return false;
        points.emplace_back(x, y);
        p = end;
    }
}

} // namespace

// Reads one map document into a TMXMapInfo, stopping at the first fault with its reason.
class TMXMapReader {
public:
    TMXMapReader(TMXMapInfo& map, const std::string& tmxFile) : _map(map), _paths(tmxFile) {}

    bool read(const std::string& xml);
    const std::string& error() const { return _error; }

private:
    // Returns false so that a caller can record the reason and leave in one statement; the first
    // reason is kept if another follows.
    bool fail(std::string reason)
    {
        if (_error.empty())
            _error = std::move(reason);
        return false;
    }
    bool readMap(const pugi::xml_node& map);
    bool readChildren(const pugi::xml_node& parent, const GroupState& group, int depth);
    bool readTileset(const pugi::xml_node& node);
    bool readExternalTileset(const std::string& source, TMXTilesetInfo& tileset);
    bool readTilesetBody(const pugi::xml_node& node, const Folder& folder, TMXTilesetInfo& tileset);
    bool readTilesetImage(const pugi::xml_node& image, const Folder& folder, TMXTilesetInfo& tileset);
    bool readTile(const pugi::xml_node& tile, TMXTilesetInfo& tileset);
    bool readLayer(const pugi::xml_node& node, const GroupState& group);
    bool readLayerData(const pugi::xml_node& data, TMXLayerInfo& layer);
    bool readObjectGroup(const pugi::xml_node& node, const GroupState& group);
    bool readObject(const pugi::xml_node& node, TMXObject& object);
    bool readProperties(const pugi::xml_node& owner, ValueMap& properties, int depth = 0);
    bool readProperty(const pugi::xml_node& property, ValueMap& properties, int depth);

    TMXMapInfo& _map;
    TMXReferencePath _paths;
    std::string _error;
};

bool TMXMapReader::read(const std::string& xml)
{
    // The nodes handed down are only handles into this document, so it has to live until readMap
    // returns; what the map keeps is copied out of it.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        return fail(std::string("not a well-formed document (") + parsed.description() + ")");
    const pugi::xml_node map = document.child("map");
    if (!map)
        return fail("no <map> element");
    return readMap(map);
}

bool TMXMapReader::readMap(const pugi::xml_node& map)
{
    const std::string orientation = map.attribute("orientation").as_string("orthogonal");
    if (orientation != "orthogonal")
        return fail("orientation '" + orientation + "' is not supported");
    if (map.attribute("infinite").as_int(0) != 0)
        return fail("infinite maps are not supported");
    const int width = map.attribute("width").as_int(0), height = map.attribute("height").as_int(0);
    const int tileWidth = map.attribute("tilewidth").as_int(0), tileHeight = map.attribute("tileheight").as_int(0);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || tileWidth <= 0 || tileHeight <= 0 ||
        tileWidth > kMaxSide || tileHeight > kMaxSide)
        return fail("bad map or tile size");
    if (int64_t(width) * height > kMaxTilesPerLayer)
        return fail("the map has more tiles than a layer may hold");
    // Set before the children are read, because readLayer falls back on the map size for a layer
    // that states none.
    _map._mapSize = Size(float(width), float(height));
    _map._tileSize = Size(float(tileWidth), float(tileHeight));
    if (!readProperties(map, _map._properties) || !readChildren(map, GroupState{}, 0))
        return false;
    auto& tilesets = _map._tilesets;
    std::stable_sort(tilesets.begin(), tilesets.end(),
                     [](const TMXTilesetInfo& a, const TMXTilesetInfo& b) { return a.firstGid < b.firstGid; });
    // Sorting has made equal first gids neighbours, so comparing each with the one before finds
    // them. Two tilesets with the same start would leave the owner of a gid undecided.
    for (size_t i = 1; i < tilesets.size(); ++i)
        if (tilesets[i].firstGid == tilesets[i - 1].firstGid)
            return fail("two tilesets start at gid " + std::to_string(tilesets[i].firstGid));
    return true;
}

// Walks the map or one group, flattening nested layers into one list in document order. Layers and
// object groups go to separate lists, so their order relative to each other is not recorded.
// Tilesets count only directly under the map, and unknown elements are skipped. The map is depth
// 0, so 32 nested groups pass and a 33rd fails.
bool TMXMapReader::readChildren(const pugi::xml_node& parent, const GroupState& group, int depth)
{
    if (depth > kMaxDepth)
        return fail("groups nested too deeply");
    for (const pugi::xml_node& child : parent.children()) {
        const std::string_view name = child.name();
        bool ok = true;
        if (name == "tileset" && depth == 0)
            ok = readTileset(child);
        else if (name == "layer")
            ok = readLayer(child, group);
        else if (name == "objectgroup")
            ok = readObjectGroup(child, group);
        else if (name == "group")
            ok = readChildren(child, inside(group, child), depth + 1);
        else if (name == "imagelayer")
            log("<TMXMapInfo> %s: image layer '%s' is not drawn", _map._fileName.c_str(),
                child.attribute("name").as_string());
        if (!ok)
            return false;
    }
    return true;
}

// ---- tilesets ----

bool TMXMapReader::readTileset(const pugi::xml_node& node)
{
    TMXTilesetInfo tileset;
    const unsigned firstGid = node.attribute("firstgid").as_uint(0);
    // Gid 0 stands for an empty cell, and a start above the mask would run into the bits that hold
    // the flip flags.
    if (firstGid == 0 || firstGid > TMX_TILE_GID_MASK)
        return fail("a tileset has no valid firstgid");
    const std::string source = node.attribute("source").as_string();
    const bool ok = source.empty() ? readTilesetBody(node, _paths.mapFolder(), tileset)
                                   : readExternalTileset(source, tileset);
    if (!ok)
        return false;
    // Taken from the map's own element in both cases, so one external tileset file can serve
    // several maps at different starts. The tileset joins the map only once it has been read
    // completely.
    tileset.firstGid = firstGid;
    _map._tilesets.push_back(std::move(tileset));
    return true;
}

// Resolving also fills folder, and the tileset's picture is then looked up from there instead of
// from the map's folder. The body reader follows no source attribute, so one tileset file cannot
// lead on to another.
bool TMXMapReader::readExternalTileset(const std::string& source, TMXTilesetInfo& tileset)
{
    Folder folder;
    const auto path = _paths.resolve(_paths.mapFolder(), source, &folder);
    if (!path)
        return fail("tileset '" + source + "' lies outside the asset folders");
    const std::string text = FileUtils::getInstance().getStringFromFile(*path);
    if (text.empty())
        return fail("cannot read tileset " + *path);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    const pugi::xml_node root = document.child("tileset");
    if (!parsed || !root)
        return fail("tileset " + *path + " is not a tileset document");
    return readTilesetBody(root, folder, tileset);
}

// Serves tilesets written in the map as well as those in their own file, with folder as the base
// for the picture. A tileset without a picture is accepted, and pictures of single tiles are not
// read.
bool TMXMapReader::readTilesetBody(const pugi::xml_node& node, const Folder& folder, TMXTilesetInfo& tileset)
{
    tileset.name = node.attribute("name").as_string();
    const int tileWidth = node.attribute("tilewidth").as_int(0), tileHeight = node.attribute("tileheight").as_int(0);
    tileset.spacing = node.attribute("spacing").as_int(0);
    tileset.margin = node.attribute("margin").as_int(0);
    if (tileWidth <= 0 || tileHeight <= 0 || tileWidth > kMaxSide || tileHeight > kMaxSide || tileset.spacing < 0 ||
        tileset.margin < 0 || tileset.spacing > kMaxSide || tileset.margin > kMaxSide)
        return fail("tileset '" + tileset.name + "' has a bad tile size, spacing or margin");
    tileset.tileSize = Size(float(tileWidth), float(tileHeight));
    if (const pugi::xml_node offset = node.child("tileoffset"))
        tileset.tileOffset = Vec2(finiteFloat(offset, "x"), finiteFloat(offset, "y"));
    if (!readProperties(node, tileset.properties))
        return false;
    if (const pugi::xml_node image = node.child("image"); image && !readTilesetImage(image, folder, tileset))
        return false;
    for (const pugi::xml_node& tile : node.children("tile"))
        if (!readTile(tile, tileset))
            return false;
    return true;
}

bool TMXMapReader::readTilesetImage(const pugi::xml_node& image, const Folder& folder, TMXTilesetInfo& tileset)
{
    const std::string source = image.attribute("source").as_string();
    // A picture embedded in the file is left like an image collection: no picture to cut from.
    if (source.empty())
        return true;
    const auto path = _paths.resolve(folder, source);
    if (!path)
        return fail("tileset picture '" + source + "' lies outside the asset folders");
    tileset.imageSource = *path;
    tileset.imageSize = Size(float(std::max(0, image.attribute("width").as_int(0))),
                             float(std::max(0, image.attribute("height").as_int(0))));
    if (const pugi::xml_attribute trans = image.attribute("trans")) {
        if (!parseHexColor(trans.as_string(), tileset.transparentColor))
            return fail("tileset '" + tileset.name + "' has a bad transparent colour");
        tileset.hasTransparentColor = true;
    }
    return true;
}

bool TMXMapReader::readTile(const pugi::xml_node& tile, TMXTilesetInfo& tileset)
{
    const pugi::xml_attribute idAttribute = tile.attribute("id");
    // Read as 64 bits so that the range check sees the number before it is narrowed: 4294967297
    // would become 1 in the cast below.
    const long long id = idAttribute.as_llong(-1);
    if (!idAttribute || id < 0 || id > TMX_TILE_GID_MASK)
        return fail("tileset '" + tileset.name + "' has a tile without a valid id");
    const auto localId = uint32_t(id);
    // The element is tested first because operator[] would otherwise add an empty property map for
    // a tile that has none.
    if (tile.child("properties") && !readProperties(tile, tileset.tileProperties[localId]))
        return false;
    std::vector<TMXAnimationFrame> frames;
    // The sum is 64-bit since a single duration may already fill 32 bits. Single frames may last 0
    // ms, but TMXLayer takes its clock modulo the sum, so a sum of 0 must not be stored.
    uint64_t total = 0;
    for (const pugi::xml_node& frame : tile.child("animation").children("frame")) {
        const long long frameId = frame.attribute("tileid").as_llong(-1);
        const long long duration = frame.attribute("duration").as_llong(-1);
        if (frameId < 0 || frameId > TMX_TILE_GID_MASK || duration < 0 || duration > UINT32_MAX)
            return fail("tileset '" + tileset.name + "' has a bad animation frame");
        frames.push_back({uint32_t(frameId), uint32_t(duration)});
        total += uint64_t(duration);
    }
    // An animation that takes no time cannot be played; the tile then stays as it is.
    if (!frames.empty() && total > 0)
        tileset.animations[localId] = std::move(frames);
    return true;
}

// ---- layers and objects ----

bool TMXMapReader::readLayer(const pugi::xml_node& node, const GroupState& group)
{
    TMXLayerInfo layer;
    layer.name = node.attribute("name").as_string();
    // A layer may state a size other than the map's, which is why limits already checked in
    // readMap are checked again here.
    layer.width = node.attribute("width").as_int(int(_map._mapSize.width));
    layer.height = node.attribute("height").as_int(int(_map._mapSize.height));
    if (layer.width <= 0 || layer.height <= 0 || layer.width > kMaxSide || layer.height > kMaxSide ||
        int64_t(layer.width) * layer.height > kMaxTilesPerLayer)
        return fail("layer '" + layer.name + "' has a bad size");
    const GroupState state = inside(group, node);
    layer.visible = state.visible;
    layer.opacity = state.opacity;
    layer.offset = state.offset;
    if (!readProperties(node, layer.properties))
        return false;
    const pugi::xml_node data = node.child("data");
    if (!data)
        return fail("layer '" + layer.name + "' has no data");
    if (!readLayerData(data, layer))
        return false;
    _map._layers.push_back(std::move(layer));
    return true;
}

bool TMXMapReader::readLayerData(const pugi::xml_node& data, TMXLayerInfo& layer)
{
    if (data.child("chunk"))
        return fail("layer '" + layer.name + "' is stored in chunks (infinite maps are not supported)");
    const size_t cells = size_t(layer.width) * size_t(layer.height);
    const std::string encoding = data.attribute("encoding").as_string();
    if (encoding.empty()) {
        // The oldest form: one <tile gid="..."/> element per cell.
        layer.gids.reserve(std::min<size_t>(cells, 4096));
        for (const pugi::xml_node& tile : data.children("tile")) {
            // Tested before each push, so surplus elements stop the reading at the cell count
            // instead of growing the list further.
            if (layer.gids.size() == cells)
                return fail("layer '" + layer.name + "' has more tiles than cells");
            // Read as an unsigned 64-bit number because flip flags sit in the top bits: a gid such
            // as 2147483649 is more than a signed 32-bit int holds. A missing gid means an empty
            // cell.
            layer.gids.push_back(uint32_t(tile.attribute("gid").as_ullong(0)));
        }
        // TMXLayer::initWithInfo refuses a list whose length is not width times height, so a short
        // layer is reported here, where the fault can be named.
        if (layer.gids.size() != cells)
            return fail("layer '" + layer.name + "' has fewer tiles than cells");
        return true;
    }
    std::string reason;
    auto gids = decodeTileData(data.child_value(), encoding, data.attribute("compression").as_string(), cells, reason);
    if (!gids)
        return fail("layer '" + layer.name + "': " + reason);
    layer.gids = std::move(*gids);
    return true;
}

bool TMXMapReader::readObjectGroup(const pugi::xml_node& node, const GroupState& group)
{
    TMXObjectGroup objects;
    objects.name = node.attribute("name").as_string();
    const GroupState state = inside(group, node);
    // The offset is kept beside the objects and is not added to their positions, which stay as the
    // file gives them.
    objects.offset = state.offset;
    objects.opacity = state.opacity;
    objects.visible = state.visible;
    if (!readProperties(node, objects.properties))
        return false;
    for (const pugi::xml_node& child : node.children("object")) {
        TMXObject object;
        if (!readObject(child, object))
            return false;
        objects.objects.push_back(std::move(object));
    }
    _map._objectGroups.push_back(std::move(objects));
    return true;
}

bool TMXMapReader::readObject(const pugi::xml_node& node, TMXObject& object)
{
    object.id = node.attribute("id").as_int(0);
    object.name = node.attribute("name").as_string();
    // Newer files call the type "class".
    object.type = node.attribute("type") ? node.attribute("type").as_string() : node.attribute("class").as_string();
    object.position = Vec2(finiteFloat(node, "x"), finiteFloat(node, "y"));
    object.size = Size(finiteFloat(node, "width"), finiteFloat(node, "height"));
    object.rotation = finiteFloat(node, "rotation");
    object.gid = uint32_t(node.attribute("gid").as_ullong(0));
    object.visible = node.attribute("visible").as_int(1) != 0;
    if (node.child("ellipse"))
        object.shape = TMXObject::Shape::Ellipse;
    else if (node.child("point"))
        object.shape = TMXObject::Shape::Point;
    // Runs after the ellipse and point tests, so an outline takes precedence over them. An outline
    // without points is a fault, since parsePoints refuses an empty list.
    for (const auto& [element, shape] :
         {std::pair{"polygon", TMXObject::Shape::Polygon}, std::pair{"polyline", TMXObject::Shape::Polyline}}) {
        const pugi::xml_node points = node.child(element);
        if (!points)
            continue;
        object.shape = shape;
        if (!parsePoints(points.attribute("points").as_string(), object.points))
            return fail("object " + std::to_string(object.id) + " has bad points");
    }
    return readProperties(node, object.properties);
}

// ---- properties ----

bool TMXMapReader::readProperties(const pugi::xml_node& owner, ValueMap& properties, int depth)
{
    // The depth counts class properties nested in one another; it starts again from 0 for each
    // owner, however deep in groups that lies.
    if (depth > kMaxDepth)
        return fail("properties nested too deeply");
    for (const pugi::xml_node& property : owner.child("properties").children("property"))
        if (!readProperty(property, properties, depth))
            return false;
    return true;
}

// Converts the text by its declared type; a later plain property of the same name replaces an
// earlier one. Numbers are read leniently: "12px" gives 12 and text without a number gives 0. A
// bool is true only for "true" or "1". A class property reads its members into the map inside its
// own entry, one level deeper. Other types, such as color or file, are kept as text.
bool TMXMapReader::readProperty(const pugi::xml_node& property, ValueMap& properties, int depth)
{
    const std::string name = property.attribute("name").as_string();
    const std::string_view type = property.attribute("type").as_string("string");
    // Text with line breaks is kept as the element's content instead of the attribute.
    const pugi::xml_attribute valueAttribute = property.attribute("value");
    const std::string text = valueAttribute ? valueAttribute.as_string() : property.child_value();
    if (type == "int")
        properties[name] = Value(int64_t(std::strtoll(text.c_str(), nullptr, 10)));
    else if (type == "float")
        properties[name] = Value(std::strtod(text.c_str(), nullptr));
    else if (type == "bool")
        properties[name] = Value(text == "true" || text == "1");
    else if (type == "class")
        return readProperties(property, properties[name].asValueMap(), depth + 1);
    else
        properties[name] = Value(text);
    return true;
}

// ---- the map description ----

const TMXObject* TMXObjectGroup::getObject(const std::string& objectName) const
{
    // Names need not be unique; the first match in file order wins. The pointer leads into
    // objects, so it lasts only while that list is unchanged.
    const auto it = std::find_if(objects.begin(), objects.end(),
                                 [&objectName](const TMXObject& object) { return object.name == objectName; });
    return it == objects.end() ? nullptr : &*it;
}

std::unique_ptr<TMXMapInfo> TMXMapInfo::create(const std::string& tmxFile)
{
    const std::string xml = FileUtils::getInstance().getStringFromFile(tmxFile);
    if (xml.empty()) {
        log("<TMXMapInfo> cannot read %s", tmxFile.c_str());
        return nullptr;
    }
    return createWithXML(xml, tmxFile);
}

// Works on text already in memory: tmxFile is not opened here, but serves as the base for
// resolving references and as the name in log lines. A fault gives null, and the partly filled map
// is destroyed with its unique_ptr.
std::unique_ptr<TMXMapInfo> TMXMapInfo::createWithXML(const std::string& xml, const std::string& tmxFile)
{
    std::unique_ptr<TMXMapInfo> map(new TMXMapInfo());
    map->_fileName = tmxFile;
    TMXMapReader reader(*map, tmxFile);
    if (!reader.read(xml)) {
        log("<TMXMapInfo> %s: %s", tmxFile.c_str(), reader.error().c_str());
        return nullptr;
    }
    return map;
}

} // namespace engine
