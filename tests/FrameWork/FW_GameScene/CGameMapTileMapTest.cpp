/*
 * Exercises maps shown through a TMX tile map instead of a picture. The fixture builds a tiny tile
 * set, two full layers and a block file in the temporary asset folder, and each test then loads
 * map 20 or checks its resources. An optional extra file says how many lower layers are hidden at
 * each cell, and the tests read the effect back as gid text. The extra file has to be written
 * before loadMap, and the break test moves a manual clock and calls update() itself.
 */
#include "MapFixture.h"

#include "FrameWork/FW_Effect/BreakMesh.h"
#include "FrameWork/FW_Effect/BreakSprite.h"
#include "engine/base/Clock.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"

#include <filesystem>

namespace {

// Map 20 shows tile map 21: 2 x 2 tiles of 8 pixels, two layers whose every cell holds tile 1.
class GameMapTileMapTest : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        link(20, 21, CGameMap::kKindTileMap);
        writeBlockFile(20, openField(2, 2));
        // The percent sign is a place for the layer number, so the loop below yields layers L0 and
        // L1 from one text.
        const std::string layer = "<layer name=\"L%\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,1,1,1</data></layer>";
        std::string layers;
        for (char n : {'0', '1'}) {
            std::string l = layer;
            l.replace(l.find('%'), 1, 1, n);
            layers += l;
        }
        assets.write("assets/map/TILEMap/21.tmx", document("t.png", layers));
        // Document 23 names a picture that is not written, which gives the resource check
        // something to miss.
        assets.write("assets/map/TILEMap/23.tmx", document("gone.png", layers));
        // An 8 x 8 picture with four bytes a pixel, all 255: one opaque white tile.
        const std::vector<uint8_t> pixels(8 * 8 * 4, 255);
        ASSERT_TRUE(engine::FrameCapture::writePNG(assets.file("assets/map/TILEMap/t.png").string(), pixels, 8, 8));
    }
    static std::string document(const std::string& picture, const std::string& layers)
    {
        return "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"2\" "
               "tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
               "tileheight=\"8\"><image source=\"" +
               picture + "\" width=\"8\" height=\"8\"/></tileset>" + layers + "</map>";
    }
    // Writes the extra file of tile map 21. The counts are row by row, one for each cell, and the
    // size is free so that a test can make it differ from the map.
    void writeExtra(int width, int height, std::vector<uint8_t> counts)
    {
        TileMapExtraData extra;
        extra.width = width;
        extra.height = height;
        extra.hiddenLayerCounts = std::move(counts);
        const CDataWriteBuff bytes = writeTileMapExtraFile(extra);
        assets.write("assets/map/TILEMap/21_Ex.bin",
                     std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetLength())));
    }
    // The gid of each layer at each cell, "layer0 cells | layer1 cells".
    std::string tiles()
    {
        // Relies on the tile map being the first child of its node. An empty node gives "no map"
        // instead of a failed access.
        const auto& children = map().getTiledMapNode()->getChildren();
        if (children.empty())
            return "no map";
        auto* tiled = static_cast<engine::TMXTiledMap*>(children[0]);
        std::string text;
        for (engine::TMXLayer* layer : tiled->getLayers()) {
            if (!text.empty())
                text += "|";
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                    text += std::to_string(layer->getTileGIDAt(engine::Vec2(float(c), float(r))));
        }
        return text;
    }
};

} // namespace

TEST_F(GameMapTileMapTest, ExtraDataLeavesOutTheHiddenLowerTiles)
{
    // Cell (0, 0) hides its lowest layer, so layer 0 is empty there and layer 1 stays. The count 5
    // at cell (1, 1) is more than the two layers, so both lose their tile: "0110" and "1110".
    writeExtra(2, 2, {1, 0, 0, 5});
    ASSERT_TRUE(map().loadMap(20, false, 0, 0));
    EXPECT_TRUE(map().isUseTileMap());
    // The size comes from the tile map, 2 tiles of 8 pixels, and not from the 32-pixel tiles that
    // the block grid uses elsewhere.
    EXPECT_EQ(map().getMapWidth(), 16);
    EXPECT_EQ(map().getMapHeight(), 16);
    EXPECT_EQ(tiles(), "0110|1110") << "a count beyond the layers empties them all";
    // One of the two nodes shows the map at a time: the picture sprite is hidden while the tile
    // map is visible.
    EXPECT_FALSE(map().getMapSprite()->isVisible());
    EXPECT_TRUE(map().getTiledMapNode()->isVisible());
}

TEST_F(GameMapTileMapTest, ExtraDataOfAnotherSizeChangesNothing)
{
    // The six counts fit 3 x 2 cells, so the file is sound in itself, but the map has 2 x 2. The
    // whole file is ignored, even for cells both have.
    writeExtra(3, 2, {1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(map().loadMap(20, false, 0, 0));
    EXPECT_EQ(tiles(), "1111|1111");
}

TEST_F(GameMapTileMapTest, ResourceCheckLooksForTilesetPicturesOnlyInPackTestMode)
{
    link(30, 23, CGameMap::kKindTileMap);
    auto& files = engine::FileUtils::getInstance();
    // The mode belongs to the shared file utilities, so it outlasts this call until it is switched
    // off near the end of the test.
    files.setPackTestMode(true);
    EXPECT_TRUE(map().checkTileMapRes(30)) << "no packed map: nothing to check";
    // Packing comes after the first check on purpose: before it map 30 passes because there is
    // nothing to look into, after it the missing gone.png is found.
    packEverything();
    EXPECT_TRUE(map().checkTileMapRes(20));
    EXPECT_FALSE(map().checkTileMapRes(30)) << "its tileset picture is missing";
    files.setPackTestMode(false);
    EXPECT_TRUE(map().checkTileMapRes(30)) << "outside pack tests the pictures are not checked";
}

// A tile map breaks as a copy of the screen: the pieces cover the screen from its lower-left
// corner, the tile map hides while they are shown and comes back when the break is over.
TEST_F(GameMapTileMapTest, ATileMapBreaksAsACopyOfTheScreen)
{
    ASSERT_TRUE(map().loadMap(20, false, 0, 0));
    // The manual clock must be in place before MapBreak, so that the break starts and runs on the
    // time this test sets.
    engine::ManualClockScope clock;
    map().MapBreak(engine::Vec2(4, 4));
    // The map owns this sprite, and getBreakSprite returns null once the break is over, so the
    // pointer is used only before the last steps.
    se::CCBreakSprite* sprite = map().getBreakSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0, 0));
    engine::Clock::advanceMs(101);
    map().update();
    ASSERT_EQ(sprite->getState(), se::CCBreakSprite::kStateBroken);
    EXPECT_FALSE(map().getTiledMapNode()->isVisible());
    const engine::Size size = sprite->getContentSize();
    const se::Cmesh& mesh = *sprite->getTriMesh();
    ASSERT_FALSE(mesh.vertices.empty());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        // Vertices must lie where their texture coordinates point. The texture's y runs down from
        // the top while the screen's runs up, hence 1 - y: a coordinate of 1 is the lower edge, at
        // height 0.
        EXPECT_NEAR(mesh.vertices[i].x, mesh.texCoords[i].x * size.width, 0.01);
        EXPECT_NEAR(mesh.vertices[i].y, (1 - mesh.texCoords[i].y) * size.height, 0.01);
    }
    // Two steps with an update after each let the break pass through its later stages; together
    // they bring the clock to 4201 ms.
    for (int64_t step : {700, 3400}) {
        engine::Clock::advanceMs(step);
        map().update();
    }
    EXPECT_EQ(map().getBreakSprite(), nullptr);
    EXPECT_TRUE(map().getTiledMapNode()->isVisible());
    EXPECT_FALSE(map().isBreaking());
}
