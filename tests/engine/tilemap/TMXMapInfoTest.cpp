/*
 * Loads TMX maps from fixture files and from XML built in memory, and checks the resulting sizes,
 * tilesets, layers, objects and properties. Cell values are read through gidAt and compared with
 * their flip flags still in place. TMXReferencePath is tested by itself, since it decides which
 * file a tileset or picture name may lead to. The last tests feed in documents with one fault each
 * and expect no map and a single log line that names the fault.
 */
#include "TMXTestMaps.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXReferencePath.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using engine::TMXMapInfo;
using engine::TMXObject;
using engine::TMXReferencePath;
using engine::Vec2;

namespace {

// The gid at (column, row) of a layer, flags included.
uint32_t gidAt(const engine::TMXLayerInfo& layer, int column, int row)
{
    // Cells are stored row by row: column 23 of row 1 in a map 40 wide is entry 63. Widening
    // before the multiplication avoids int overflow, and at() throws on an index beyond the layer.
    return layer.gids.at(size_t(row) * size_t(layer.width) + size_t(column));
}

class TMXMapInfoTest : public ::testing::Test {
protected:
    // Dropping the FileUtils singleton keeps its state from one test out of the next.
    void TearDown() override { engine::FileUtils::destroyInstance(); }
};

} // namespace

TEST_F(TMXMapInfoTest, ReadsTheDesertMapWithItsExternalTilesetOfMarginAndSpacing)
{
    const auto map = TMXMapInfo::create(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    // The map size counts tiles, while the tile size below is in pixels.
    EXPECT_EQ(map->getMapSize(), engine::Size(40, 40));
    EXPECT_EQ(map->getTileSize(), engine::Size(32, 32));
    ASSERT_EQ(map->getTilesets().size(), 1u);
    const auto& tileset = map->getTilesets()[0];
    EXPECT_EQ(tileset.name, "Desert");
    EXPECT_EQ(tileset.firstGid, 1u);
    EXPECT_EQ(tileset.margin, 1);
    EXPECT_EQ(tileset.spacing, 1);
    EXPECT_EQ(tileset.tileSize, engine::Size(32, 32));
    EXPECT_EQ(tileset.imageSource, tmxtest::fixture("tmw_desert_spacing.png"));
    // The picture fits 8 by 6 tiles with a border of 1 and gaps of 1: 1 + 8 * 32 + 7 + 1 = 265
    // wide and 1 + 6 * 32 + 5 + 1 = 199 high.
    EXPECT_EQ(tileset.imageSize, engine::Size(265, 199));
    EXPECT_FALSE(tileset.hasTransparentColor);
    ASSERT_EQ(map->getLayers().size(), 1u);
    const auto& ground = map->getLayers()[0];
    EXPECT_EQ(ground.name, "Ground");
    // Gids count from the tileset's firstGid. Gid 30 is local tile 29, which is column 5 of row 3
    // in a picture of 8 columns.
    EXPECT_EQ(gidAt(ground, 0, 0), 30u);
    EXPECT_EQ(gidAt(ground, 24, 0), 14u);
    EXPECT_EQ(gidAt(ground, 23, 1), 46u);
    EXPECT_EQ(gidAt(ground, 39, 39), 30u);
}

TEST_F(TMXMapInfoTest, ReadsTheSewersWithTransparentColourAndTranslucentLayer)
{
    const auto map = TMXMapInfo::create(tmxtest::fixture("sewers.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getTileSize(), engine::Size(24, 24));
    const auto& tileset = map->getTilesets().at(0);
    EXPECT_TRUE(tileset.hasTransparentColor);
    EXPECT_EQ(tileset.transparentColor, (engine::Color3B{255, 0, 255}));
    ASSERT_EQ(map->getLayers().size(), 2u);
    const auto& bottom = map->getLayers()[0];
    const auto& top = map->getLayers()[1];
    EXPECT_EQ(bottom.name, "Bottom");
    EXPECT_FLOAT_EQ(bottom.opacity, 1.0f);
    EXPECT_EQ(top.name, "Top");
    EXPECT_FLOAT_EQ(top.opacity, 0.49f);
    EXPECT_EQ(gidAt(bottom, 36, 0), 34u);
    EXPECT_EQ(gidAt(top, 36, 0), 54u);
    // Gid 0 marks an empty cell, so the layer below shows through here.
    EXPECT_EQ(gidAt(top, 0, 0), 0u);
    EXPECT_EQ(gidAt(bottom, 5, 5), 18u);
}

TEST_F(TMXMapInfoTest, ReadsPropertiesFlippedGidsAndObjectsOfTheOutsideMap)
{
    const auto map = TMXMapInfo::create(tmxtest::fixture("orthogonal-outside.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapSize(), engine::Size(45, 31));
    // The colour stays the text from the file, with its alpha digits first.
    EXPECT_EQ(engine::valueAt(map->getProperties(), "enemyTint").asString(), "#ffa33636");
    const auto& ground = map->getLayers().at(0);
    const auto& fringe = map->getLayers().at(1);
    // The highest bit means flipped horizontally; the tile itself is 0x37, or 55. Layers keep the
    // flag bits, so code that looks up a tile has to mask them off first.
    EXPECT_EQ(gidAt(ground, 10, 10), 0x80000037u);
    EXPECT_EQ(gidAt(fringe, 23, 9), 0x800000a3u);
    EXPECT_EQ(gidAt(fringe, 1, 0), 93u);

    ASSERT_EQ(map->getObjectGroups().size(), 1u);
    const auto& objects = map->getObjectGroups()[0];
    EXPECT_EQ(objects.name, "Objects");
    const TMXObject* maggots = objects.getObject("maggots");
    ASSERT_NE(maggots, nullptr);
    EXPECT_EQ(maggots->type, "Location");
    EXPECT_EQ(maggots->position, Vec2(435, 74));
    EXPECT_EQ(maggots->size, engine::Size(155, 99));
    // A property declared as int keeps that type instead of becoming text.
    EXPECT_EQ(engine::valueAt(maggots->properties, "spawncount").getType(), engine::Value::Type::INTEGER);
    EXPECT_EQ(engine::valueAt(maggots->properties, "spawncount").asInt(), 5);
    EXPECT_EQ(engine::valueAt(maggots->properties, "spawntype").asString(), "maggot");
    EXPECT_EQ(objects.getObject("discover chest")->shape, TMXObject::Shape::Ellipse);
    EXPECT_TRUE(engine::valueAt(objects.getObject("unreachable")->properties, "static").asBool());
    const TMXObject* wall = objects.getObject("unreachable");
    EXPECT_EQ(wall->shape, TMXObject::Shape::Polygon);
    ASSERT_EQ(wall->points.size(), 16u);
    // Points are offsets from the object's position, so negative coordinates are normal.
    EXPECT_EQ(wall->points[1], Vec2(55, -23));
    EXPECT_EQ(objects.getObject("guard")->shape, TMXObject::Shape::Polyline);
    EXPECT_EQ(objects.getObject("player-start")->shape, TMXObject::Shape::Point);
    const auto flippedTile =
        std::find_if(objects.objects.begin(), objects.objects.end(), [](const TMXObject& o) { return o.id == 12; });
    ASSERT_NE(flippedTile, objects.objects.end());
    // The gid of a tile object carries flags too: 2147483930 is 0x80000000 + 282, tile 282 flipped
    // horizontally. Read as a signed 32-bit number it would be negative.
    EXPECT_EQ(flippedTile->gid, 2147483930u);
}

TEST_F(TMXMapInfoTest, ReadsTheIslandWithItsTilesetFileBesideItAndTileAnimations)
{
    const auto map = TMXMapInfo::create(tmxtest::fixture("rpg/island.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapSize(), engine::Size(58, 47));
    EXPECT_EQ(map->getTileSize(), engine::Size(16, 16));
    const auto& tileset = map->getTilesets().at(0);
    EXPECT_EQ(tileset.imageSource, tmxtest::fixture("rpg/beach_tileset.png"));
    // Animations are keyed by the tile's local id, counted from 0 within its tileset, not by gid.
    // The frames use local ids as well.
    ASSERT_EQ(tileset.animations.count(148), 1u);
    const auto& water = tileset.animations.at(148);
    ASSERT_EQ(water.size(), 3u);
    EXPECT_EQ(water[1].tileId, 157u);
    EXPECT_EQ(water[1].durationMs, 250u);
    EXPECT_EQ(tileset.animations.size(), 33u);
    ASSERT_EQ(map->getLayers().size(), 3u);
    EXPECT_EQ(map->getLayers()[2].name, "Over");
    // The two bits in 0x60000000 are the vertical and the diagonal flip, which together make a
    // rotation; the tile is 0x173, or 371.
    EXPECT_EQ(gidAt(map->getLayers()[0], 22, 18), 0x60000173u);
    EXPECT_EQ(gidAt(map->getLayers()[1], 48, 10), 554u);
    EXPECT_EQ(gidAt(map->getLayers()[2], 36, 19), 476u);
    EXPECT_EQ(map->getObjectGroups().at(0).getObject("Starting Point")->type, "start");
}

TEST_F(TMXMapInfoTest, ReadsEveryLayerEncodingGroupsAndPropertyKinds)
{
    // All five layers hold these same four gids, so one comparison covers every encoding. The
    // third has a flip bit, written as 2147483651 in the XML tiles, which is too large for a
    // signed 32-bit parse.
    const std::vector<uint32_t> gids{1, 2, 0x80000003u, 4};
    const std::string tiles = "<tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"2147483651\"/><tile gid=\"4\"/>";
    const std::string body =
        tmxtest::tilesetElement(1, 8, 8, "tiles.png") +
        tmxtest::layerElement("csv", 2, 2, tmxtest::dataElement("csv", "", tmxtest::csvData(gids))) +
        tmxtest::layerElement("raw", 2, 2,
                              tmxtest::dataElement("base64", "", tmxtest::base64(tmxtest::littleEndian(gids)))) +
        "<group name=\"g\" offsetx=\"5\" offsety=\"7\" opacity=\"0.5\" visible=\"0\">" +
        tmxtest::layerElement("zlib", 2, 2, tmxtest::dataElement("base64", "zlib", tmxtest::zlibData(gids)),
                              "offsetx=\"1\" opacity=\"0.5\"") +
        "</group>" +
        tmxtest::layerElement("gzip", 2, 2, tmxtest::dataElement("base64", "gzip", tmxtest::gzipData(gids))) +
        "<layer name=\"xml\" width=\"2\" height=\"2\"><properties>"
        "<property name=\"n\" type=\"int\" value=\"-3\"/>"
        "<property name=\"f\" type=\"float\" value=\"2.5\"/>"
        "<property name=\"b\" type=\"bool\" value=\"true\"/>"
        "<property name=\"s\">two\nlines</property>"
        "<property name=\"c\" type=\"class\"><properties><property name=\"inner\" value=\"x\"/></properties>"
        "</property></properties>" +
        tmxtest::dataElement("", "", tiles) + "</layer>";
    // The map is not read from disk; the path given beside the XML supplies the folder that
    // relative names start from.
    const auto map = TMXMapInfo::createWithXML(tmxtest::mapDocument(2, 2, 8, 8, body), "maps/m.tmx");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getLayers().size(), 5u);
    for (const auto& layer : map->getLayers())
        EXPECT_EQ(layer.gids, gids) << layer.name;
    const auto& grouped = map->getLayers()[2];
    // A group acts on the layers inside it: the offsets (5, 7) and (1, 0) add up to (6, 7), and
    // the opacities multiply, 0.5 * 0.5 = 0.25. Its invisibility also hides a layer that does not
    // mention visibility.
    EXPECT_EQ(grouped.offset, Vec2(6, 7));
    EXPECT_FLOAT_EQ(grouped.opacity, 0.25f);
    EXPECT_FALSE(grouped.visible);
    // This layer comes after the closing group tag, so nothing of the group may carry over to it.
    EXPECT_TRUE(map->getLayers()[3].visible);
    const auto& properties = map->getLayers()[4].properties;
    EXPECT_EQ(engine::valueAt(properties, "n").asInt(), -3);
    EXPECT_DOUBLE_EQ(engine::valueAt(properties, "f").asDouble(), 2.5);
    EXPECT_EQ(engine::valueAt(properties, "b").getType(), engine::Value::Type::BOOLEAN);
    EXPECT_TRUE(engine::valueAt(properties, "b").asBool());
    // This property has neither a type nor a value attribute: its text is the element's content,
    // and the line break must survive.
    EXPECT_EQ(engine::valueAt(properties, "s").asString(), "two\nlines");
    // A class property becomes a nested map with its members inside.
    EXPECT_EQ(engine::valueAt(engine::valueAt(properties, "c").asValueMap(), "inner").asString(), "x");
    EXPECT_EQ(map->getTilesets()[0].imageSource, "maps/tiles.png");
}

// A reference is resolved part by part from the folder of the file that contains it, and the
// result has to stay inside the permitted tree; otherwise there is no path at all.
TEST(TMXReferencePath, ResolvesAnywhereInsideTheAssetRootsOnly)
{
    struct Case {
        const char* map;
        // The folder the reference starts from, split into parts. It is deeper than the map's
        // folder when the reference stands in a tileset file further down.
        TMXReferencePath::Folder from;
        const char* reference;
        std::optional<std::string> resolved;
    };
    // One root ends in a slash and the other does not; both spellings must work.
    const std::vector<std::string> roots{"/game/package", "/game/storage/"};
    // From assets/map, "../../top.png" ends at the very top and gives "top.png", while one more
    // ".." would leave the tree and gives nothing. Backslashes separate folders too, and a leading
    // "#" is kept in the result. Only the end point has to lie in a root: "../../storage/t.png"
    // passes through /game, which is none, and is accepted. A name that ends on a folder, such as
    // "sets/..", or on a root itself is refused.
    const Case cases[] = {
        // Relative names: the whole relative name space, shared by every root.
        {"assets/map/12.tmx", {"assets", "map"}, "tiles.png", std::string("assets/map/tiles.png")},
        {"assets\\map\\TILEMap\\12.tmx", {"assets", "map", "TILEMap"}, "tiles.png",
         std::string("assets/map/TILEMap/tiles.png")},
        {"assets/map/12.tmx", {"assets", "map"}, "sets/a/../b/./x.tsx", std::string("assets/map/sets/b/x.tsx")},
        {"assets/map/12.tmx", {"assets", "map", "sets"}, "../tiles.png", std::string("assets/map/tiles.png")},
        {"assets/map/12.tmx", {"assets", "map", "sets"}, "pics\\tiles.png",
         std::string("assets/map/sets/pics/tiles.png")},
        {"assets/map/sub/12.tmx", {"assets", "map", "sub"}, "../sewer_tileset.png",
         std::string("assets/map/sewer_tileset.png")},
        {"assets/map/12.tmx", {"assets", "map"}, "../../top.png", std::string("top.png")},
        {"12.tmx", {}, "tiles.png", std::string("tiles.png")},
        {"#map/sub/12.tmx", {"map", "sub"}, "../t.png", std::string("#map/t.png")},
        {"assets/map/12.tmx", {"assets", "map"}, "../../../secret.png", std::nullopt},
        {"12.tmx", {}, "../secret.png", std::nullopt},
        {"#map/12.tmx", {"map"}, "../../secret.png", std::nullopt},
        {"assets/map/12.tmx", {"assets", "map"}, "/etc/passwd", std::nullopt},
        {"assets/map/12.tmx", {"assets", "map"}, "\\\\server\\share\\x.png", std::nullopt},
        {"assets/map/12.tmx", {"assets", "map"}, "C:/x.png", std::nullopt},
        {"assets/map/12.tmx", {"assets", "map"}, "", std::nullopt},
        {"12.tmx", {}, "sets/..", std::nullopt},
        // Absolute names: anything below any root, once the map lies in one.
        {"/game/package/maps/sub/a.tmx", {"game", "package", "maps", "sub"}, "../t.png",
         std::string("/game/package/maps/t.png")},
        {"/game/package/maps/a.tmx", {"game", "package", "maps"}, "../../storage/t.png",
         std::string("/game/storage/t.png")},
        {"/game/package/maps/a.tmx", {"game", "package", "maps"}, "/game/storage/assets/t.png",
         std::string("/game/storage/assets/t.png")},
        {"/game/package/maps/a.tmx", {"game", "package", "maps"}, "../../t.png", std::nullopt},
        {"/game/package/maps/a.tmx", {"game", "package", "maps"}, "/etc/passwd", std::nullopt},
        {"/game/package/maps/a.tmx", {"game", "package", "maps"}, "../../package", std::nullopt},
        // A map outside every root keeps to its own folder tree.
        {"/elsewhere/maps/a.tmx", {"elsewhere", "maps"}, "sets/t.png", std::string("/elsewhere/maps/sets/t.png")},
        {"/elsewhere/maps/a.tmx", {"elsewhere", "maps"}, "../t.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " + " + c.reference);
        const TMXReferencePath paths(c.map, roots);
        // The cases resolve from the map's folder or from one below it.
        ASSERT_LE(paths.mapFolder().size(), c.from.size());
        // std::equal reads as many parts from the case's folder as the map folder has, which is
        // why the sizes are compared first.
        EXPECT_TRUE(std::equal(paths.mapFolder().begin(), paths.mapFolder().end(), c.from.begin()));
        EXPECT_EQ(paths.resolve(c.from, c.reference), c.resolved);
    }
}

TEST_F(TMXMapInfoTest, FaultyMapsGiveNoMapAndOneLogLine)
{
    // Tileset files are read from disk, so they must really exist here; the map is passed as text
    // and only its name is needed.
    testsupport::TempDir dir;
    dir.write("maps/good.tsx",
              "<tileset name=\"good\" tilewidth=\"8\" tileheight=\"8\"><image source=\"t.png\"/></tileset>");
    // The tileset file itself is in the right place, but its picture climbs out of the map folder.
    dir.write("maps/escape.tsx",
              "<tileset name=\"e\" tilewidth=\"8\" tileheight=\"8\"><image source=\"../t.png\"/></tileset>");
    dir.write("maps/notatileset.tsx", "<map/>");
    // This is a valid tileset that exists, so refusing it can only be due to where it lies.
    dir.write("outside.tsx",
              "<tileset name=\"o\" tilewidth=\"8\" tileheight=\"8\"><image source=\"t.png\"/></tileset>");
    const std::string mapFile = dir.str() + "maps/map.tmx";

    const std::vector<uint32_t> gids{1, 1, 1, 1};
    const std::string tileset = tmxtest::tilesetElement(1, 8, 8, "t.png");
    const std::string layer =
        tmxtest::layerElement("l", 2, 2, tmxtest::dataElement("base64", "zlib", tmxtest::zlibData(gids)));
    // This helper varies the layer data and the next one the tileset, with the other part left
    // valid, so each case has a single fault that can explain its message.
    const auto withLayerData = [&](const std::string& data) {
        return tmxtest::mapDocument(2, 2, 8, 8, tileset + tmxtest::layerElement("l", 2, 2, data));
    };
    const auto withTileset = [&](const std::string& element) {
        return tmxtest::mapDocument(2, 2, 8, 8, element + layer);
    };
    const std::string good = tmxtest::mapDocument(2, 2, 8, 8, tileset + layer);
    std::vector<uint8_t> truncatedZlib = tmxtest::deflated(tmxtest::littleEndian(gids), 15);
    // Without its last four bytes the stream has no proper end and must be refused.
    truncatedZlib.resize(truncatedZlib.size() - 4);
    std::string isometric = good;
    // The replacement covers the ten letters of "orthogonal". If the word were absent, find would
    // give npos and replace would throw, so the case cannot silently test the unchanged map.
    isometric.replace(isometric.find("orthogonal"), 10, "isometric");

    struct Case {
        const char* fault;
        std::string xml;
        const char* logged;
    };
    // A 2 by 2 layer has 4 cells of 4 bytes, so its data must inflate to exactly 16 bytes; 3 cells
    // give 12 and 5 give 20, and both are refused. In the huge case, 65536 * 65536 is 2^32, which
    // wraps to 0 in 32 bits, so the limit must be checked in wider arithmetic. The last column is
    // a part of the expected message, not the whole line.
    const Case cases[] = {
        {"truncated document", good.substr(0, good.size() / 2), "not a well-formed document"},
        {"empty document", "", "not a well-formed document"},
        {"no map element", "<tileset/>", "no <map> element"},
        {"isometric", isometric, "orientation 'isometric'"},
        {"infinite", tmxtest::mapDocument(2, 2, 8, 8, tileset + layer, "infinite=\"1\""), "infinite maps"},
        {"no size", tmxtest::mapDocument(0, 2, 8, 8, tileset), "bad map or tile size"},
        {"huge size", tmxtest::mapDocument(65536, 65536, 8, 8, tileset), "more tiles than a layer may hold"},
        {"bad base64", withLayerData(tmxtest::dataElement("base64", "zlib", "eJ*&^%")), "bad base64"},
        {"truncated zlib", withLayerData(tmxtest::dataElement("base64", "zlib", tmxtest::base64(truncatedZlib))),
         "does not inflate to 16 bytes"},
        {"zlib of fewer cells", withLayerData(tmxtest::dataElement("base64", "zlib", tmxtest::zlibData({1, 1, 1}))),
         "does not inflate to 16 bytes"},
        {"zlib of more cells",
         withLayerData(tmxtest::dataElement("base64", "zlib", tmxtest::zlibData({1, 1, 1, 1, 1}))),
         "does not inflate to 16 bytes"},
        {"gzip of fewer cells", withLayerData(tmxtest::dataElement("base64", "gzip", tmxtest::gzipData({1}))),
         "does not inflate to 16 bytes"},
        {"zstd", withLayerData(tmxtest::dataElement("base64", "zstd", "KLUv/QBYAQ==")), "unsupported compression"},
        {"short csv", withLayerData(tmxtest::dataElement("csv", "", "1,1,1")), "not 4 tile numbers"},
        {"few xml tiles", withLayerData(tmxtest::dataElement("", "", "<tile gid=\"1\"/>")), "fewer tiles than cells"},
        {"chunks",
         withLayerData("<data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"2\" height=\"2\">1,1,1,1</chunk></data>"),
         "stored in chunks"},
        {"no data", tmxtest::mapDocument(2, 2, 8, 8, tileset + "<layer name=\"l\" width=\"2\" height=\"2\"/>"),
         "has no data"},
        {"missing tileset file", withTileset("<tileset firstgid=\"1\" source=\"missing.tsx\"/>"),
         "cannot read tileset"},
        {"tileset file that is no tileset", withTileset("<tileset firstgid=\"1\" source=\"notatileset.tsx\"/>"),
         "is not a tileset document"},
        {"tileset file outside the map folder", withTileset("<tileset firstgid=\"1\" source=\"../outside.tsx\"/>"),
         "lies outside the asset folders"},
        {"absolute tileset file", withTileset("<tileset firstgid=\"1\" source=\"" + dir.str() + "outside.tsx\"/>"),
         "lies outside the asset folders"},
        {"tileset picture outside the map folder", withTileset("<tileset firstgid=\"1\" source=\"escape.tsx\"/>"),
         "lies outside the asset folders"},
        {"picture outside the map folder", withTileset(tmxtest::tilesetElement(1, 8, 8, "../../../etc/passwd")),
         "lies outside the asset folders"},
        {"no firstgid", withTileset("<tileset firstgid=\"0\" source=\"good.tsx\"/>"), "no valid firstgid"},
        {"two tilesets at one gid", withTileset(tileset + tileset), "two tilesets start at gid 1"},
        {"no tile size", withTileset(tmxtest::tilesetElement(1, 0, 8, "t.png")), "bad tile size"},
        {"bad transparent colour", withTileset(tmxtest::tilesetElement(1, 8, 8, "t.png", "", "trans=\"zz00ff\"")),
         "bad transparent colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A new capture for each case starts from no lines, so exactly one line means the fault
        // was reported once and not again by an outer step.
        engine::LogCapture log;
        EXPECT_EQ(TMXMapInfo::createWithXML(c.xml, mapFile), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
    }
    engine::LogCapture log;
    // The counterpart to the faults: the same map with a sound external tileset loads without a
    // log line, which shows that the shared layer and the helpers do not cause the refusals above.
    EXPECT_NE(TMXMapInfo::createWithXML(withTileset("<tileset firstgid=\"1\" source=\"good.tsx\"/>"), mapFile),
              nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TMXMapInfoTest, AMissingMapFileIsLogged)
{
    engine::LogCapture log;
    EXPECT_EQ(TMXMapInfo::create("no/such/map.tmx"), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    // The log line has to name the file, since the caller gets nothing but a null map.
    EXPECT_NE(log.lines()[0].find("no/such/map.tmx"), std::string::npos);
}
