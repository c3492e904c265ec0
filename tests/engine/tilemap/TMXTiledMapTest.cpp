/*
 * Draws maps with the engine and compares the pixels on screen with the tileset pictures, which
 * Picture reads separately. A typical test loads a map with show, moves one cell to a known point
 * with placeCell, runs stepFrame and counts wrong pixels with mismatches. The frame must come
 * after each change, since the pixels and the renderer's counts describe what was last drawn.
 * Gids, flags, positions and properties are checked directly on the map. Some maps come from the
 * fixtures; others are written to a temporary folder first, then loaded.
 */
#include "TMXTestMaps.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/RenderTexture.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::Color4B;
using engine::TMXExtraData;
using engine::TMXLayer;
using engine::TMXTiledMap;
using engine::Vec2;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// A tileset picture of the fixtures, read independently of the engine.
struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;

    // A picture that cannot be read is reported, but the test goes on; a later at() on the empty
    // buffer then throws instead of reading stray memory.
    explicit Picture(const std::string& path) { EXPECT_TRUE(testsupport::readPNG(path, rgba, width, height)) << path; }
    // Row 0 is the top row. Only the final index is checked, so an x beyond the width reads from
    // the next row and callers must keep x within the picture.
    Color4B at(int x, int y) const
    {
        const uint8_t* p = &rgba.at((size_t(y) * size_t(width) + size_t(x)) * 4);
        return {p[0], p[1], p[2], p[3]};
    }
};

// What a straight-alpha colour looks like drawn over another.
Color4B over(Color4B top, Color4B below, int opacity = 255)
{
    // Both alphas multiply: a solid colour at opacity 125 gives a = 125. A channel of 200 over 100
    // is then (200 * 125 + 100 * 130 + 127) / 255 = 149, where the 127 rounds to the nearest
    // value. The colour below is taken as opaque, so the result is too.
    const int a = top.a * opacity / 255;
    const auto mix = [a](int t, int b) { return uint8_t((t * a + b * (255 - a) + 127) / 255); };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 255};
}

class TMXTiledMapTest : public testsupport::GLTest {
protected:
    // The scene's children go first, then objects held only by the autorelease pool, such as maps
    // and render textures that a test created but never added to the scene. Only after that are
    // the texture cache and file utilities destroyed, and the base fixture's teardown comes last.
    void TearDown() override
    {
        // The scene may be null here, so it is tested first.
        if (scene())
            scene()->removeAllChildren();
        engine::AutoreleasePool::getInstance().clear();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        GLTest::TearDown();
    }

    // Returns null, with nothing added to the scene, when the map cannot be loaded. Otherwise the
    // scene holds the map, and the pointer is good until the children are removed.
    TMXTiledMap* show(const std::string& file, const TMXExtraData* extra = nullptr)
    {
        TMXTiledMap* map = TMXTiledMap::create(file, extra);
        if (map)
            scene()->addChild(map);
        return map;
    }

    // Moves the map so the lower-left corner of the cell lies at the design point.
    static void placeCell(TMXTiledMap* map, Vec2 cell, Vec2 at)
    {
        // The cell's corner is in the map's own units, so it is scaled before it is subtracted.
        // Set the scale before calling this. In the desert map cell (24, 0) lies at (768, 1248);
        // to bring it to (40, 40) at scale 1 the map moves to (-728, -1208).
        const Vec2 corner = map->getLayers().front()->getPositionAt(cell) * map->getScale();
        map->setPosition(at - corner);
    }

    // How many pixels of the w x h block whose lower-left corner is at the design point differ
    // from expected(i, j), i to the right and j down from the block's top-left pixel.
    size_t mismatches(Vec2 at, int width, int height, const std::function<Color4B(int i, int j)>& expected,
                      int tolerance = 2) const
    {
        size_t wrong = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                // Design y grows upwards while j counts down, hence height - 1 - j; the half steps
                // hit pixel centres. For a block 32 high at y 40, j = 0 reads y 71.5 and j = 31
                // reads y 40.5.
                const Color4B shown = pixelAtDesign(at.x + float(i) + 0.5f, at.y + float(height - 1 - j) + 0.5f);
                if (!rgbNear(shown, expected(i, j), tolerance))
                    ++wrong;
            }
        return wrong;
    }

    // The block shows the w x h region of the picture at (x, y) over black.
    size_t mismatchesWithRegion(Vec2 at, const Picture& picture, int x, int y, int width, int height) const
    {
        // No flip is needed here, since both the picture's rows and j count from the top.
        return mismatches(at, width, height, [&](int i, int j) { return over(picture.at(x + i, y + j), kBlack); });
    }
};

} // namespace

TEST_F(TMXTiledMapTest, DesertTilesAreCutFromTheirPictureWithMarginAndSpacing)
{
    TMXTiledMap* map = show(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapSize(), engine::Size(40, 40));
    EXPECT_EQ(map->getTileSize(), engine::Size(32, 32));
    EXPECT_EQ(map->getContentSize(), engine::Size(1280, 1280));
    const Picture picture(tmxtest::fixture("tmw_desert_spacing.png"));
    // 8 columns of 32-pixel tiles, 1 pixel of margin and 1 of spacing: tile n is at
    // (1 + 33 * (n % 8), 1 + 33 * (n / 8)).
    struct Case {
        Vec2 cell;
        uint32_t gid;
        int x, y;
    };
    // Gids start at 1, so gid 30 is tile 29: column 5 of row 3, at (1 + 33 * 5, 1 + 33 * 3) =
    // (166, 100). The corner cells (0, 0) and (39, 39) guard the ends of the layer.
    const Case cases[] = {{{0, 0}, 30, 166, 100},
                          {{24, 0}, 14, 166, 34},
                          {{23, 1}, 46, 166, 166},
                          {{28, 1}, 31, 199, 100},
                          {{39, 39}, 30, 166, 100}};
    TMXLayer* ground = map->getLayer("Ground");
    ASSERT_NE(ground, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell.x << ", " << c.cell.y);
        EXPECT_EQ(ground->getTileGIDAt(c.cell), c.gid);
        // Each cell is brought to the same point on screen, so the block read back never changes;
        // only the expected region does.
        placeCell(map, c.cell, Vec2(40, 40));
        stepFrame();
        EXPECT_EQ(mismatchesWithRegion(Vec2(40, 40), picture, c.x, c.y, 32, 32), 0u);
    }
}

TEST_F(TMXTiledMapTest, OnlyTheCellsInViewAreDrawnInOneBatchPerLayer)
{
    TMXTiledMap* map = show(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    auto* renderer = engine::Director::getInstance()->getRenderer();
    stepFrame();
    // The 200 x 150 view over the map's lower-left corner: 7 columns of 5 rows of 32-pixel cells.
    EXPECT_EQ(renderer->getDrawnQuadCount(), 35u);
    // All the visible tiles of the layer share one picture and must go out in a single draw call.
    EXPECT_EQ(renderer->getDrawCallCount(), 1u);
    map->setPosition(-600, -700);
    stepFrame();
    // The view now spans x 600 to 800 and y 700 to 850 of the map, which touches columns 18 to 24
    // and six rows: 42 cells. The limit of 48 leaves room for one extra column.
    EXPECT_LE(renderer->getDrawnQuadCount(), 48u);
    EXPECT_EQ(renderer->getDrawCallCount(), 1u);
    // This puts the map's right edge at 1280 - 5000 = -3720, far left of the view, so no cell may
    // be drawn.
    map->setPosition(-5000, 0);
    stepFrame();
    EXPECT_EQ(renderer->getDrawnQuadCount(), 0u);
}

TEST_F(TMXTiledMapTest, CullingFollowsTheMapsScale)
{
    TMXTiledMap* map = show(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    const Picture picture(tmxtest::fixture("tmw_desert_spacing.png"));
    // The scale is set first because placeCell reads it.
    map->setScale(2);
    placeCell(map, Vec2(23, 1), Vec2(60, 40));
    stepFrame();
    // At scale 2 each picture pixel covers a 2 x 2 block, so i / 2 and j / 2 name the source
    // pixel. If culling ignored the scale it would pick the wrong cells and leave this block
    // empty.
    EXPECT_EQ(mismatches(Vec2(60, 40), 64, 64,
                         [&](int i, int j) { return over(picture.at(166 + i / 2, 166 + j / 2), kBlack); }),
              0u);
}

TEST_F(TMXTiledMapTest, AMapDrawnIntoARenderTextureShowsItsTilesThereToo)
{
    // Not added to the scene: the map is drawn only by the visit between beginWithClear and end.
    TMXTiledMap* map = TMXTiledMap::create(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    const Picture picture(tmxtest::fixture("tmw_desert_spacing.png"));
    // The target is larger than the 200 x 150 screen, and the cell lies where the screen does not reach.
    engine::RenderTexture* target = engine::RenderTexture::create(256, 256);
    ASSERT_NE(target, nullptr);
    // The cell covers x 210 to 242 and y 170 to 202, inside the 256 x 256 target but wholly beyond
    // the screen. Culling against the screen would drop it.
    placeCell(map, Vec2(23, 1), Vec2(210, 170));
    // Cleared to opaque black, the background that the expected colours assume.
    target->beginWithClear(0, 0, 0, 1);
    map->visit();
    target->end();
    const std::vector<uint8_t> pixels = target->readPixels();
    size_t wrong = 0;
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            // Rows top first: the cell's top row is row 256 - 170 - 32 of the target.
            const uint8_t* p = &pixels[(size_t(54 + j) * 256 + size_t(210 + i)) * 4];
            wrong += !rgbNear(Color4B{p[0], p[1], p[2], 255}, over(picture.at(166 + i, 166 + j), kBlack));
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(TMXTiledMapTest, AMapDrawnIntoARenderTextureCullsToTheTarget)
{
    TMXTiledMap* map = TMXTiledMap::create(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    engine::RenderTexture* target = engine::RenderTexture::create(48, 48);
    ASSERT_NE(target, nullptr);
    auto* renderer = engine::Director::getInstance()->getRenderer();
    struct Case {
        Vec2 position;
        size_t quads;
    };
    // 32-pixel cells: 2 x 2 cover the target; moved by 20 it spans 3 x 3 (the screen would show 7 x 5).
    for (const Case& c : {Case{Vec2(0, 0), 4}, Case{Vec2(-20, -20), 9}, Case{Vec2(-5000, 0), 0}}) {
        // At (-20, -20) the target shows map units 20 to 68 in each direction, which touches cells
        // 0, 1 and 2, so 3 x 3 = 9 quads.
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        map->setPosition(c.position);
        // Reset for each case, so the count covers only the quads of the visit below.
        renderer->resetStats();
        target->beginWithClear(0, 0, 0, 1);
        map->visit();
        target->end();
        EXPECT_EQ(renderer->getDrawnQuadCount(), c.quads);
    }
}

TEST_F(TMXTiledMapTest, SewersTopLayerBlendsAtItsOpacityWithItsTransparentColourKeyedOut)
{
    TMXTiledMap* map = show(tmxtest::fixture("sewers.tmx"));
    ASSERT_NE(map, nullptr);
    TMXLayer* top = map->getLayer("Top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getOpacity(), 125);
    const Picture picture(tmxtest::fixture("sewer_tileset.png"));
    // Cell (36, 0): Bottom gid 34 (tile 33 at (24, 96)), Top gid 54 (tile 53 at (120, 144)).
    const Color4B magenta{255, 0, 255, 255};
    // Counts the key-coloured pixels of the upper tile. There must be some, or the keying would go
    // untested, and not only those, or the blending would.
    size_t keyed = 0;
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 24; ++i)
            keyed += picture.at(120 + i, 144 + j) == magenta;
    ASSERT_GT(keyed, 0u);
    ASSERT_LT(keyed, 24u * 24u);
    placeCell(map, Vec2(36, 0), Vec2(40, 40));
    stepFrame();
    // Where the upper tile has its key colour the bottom tile shows unchanged; elsewhere the upper
    // one is mixed in at 125 of 255. The tolerance is 3 here to allow for rounding in the extra
    // blend.
    EXPECT_EQ(mismatches(
                  Vec2(40, 40), 24, 24,
                  [&](int i, int j) {
                      const Color4B bottom = picture.at(24 + i, 96 + j), upper = picture.at(120 + i, 144 + j);
                      return upper == magenta ? bottom : over(upper, bottom, 125);
                  },
                  3),
              0u);

    // With the upper layer hidden, the bottom tile must appear as it is in the picture, which
    // shows that the mixture above came from two separate layers.
    top->setVisible(false);
    stepFrame();
    EXPECT_EQ(mismatchesWithRegion(Vec2(40, 40), picture, 24, 96, 24, 24), 0u);
}

TEST_F(TMXTiledMapTest, OutsideMapDrawsFlippedTilesAndTheFringeOverTheGround)
{
    TMXTiledMap* map = show(tmxtest::fixture("orthogonal-outside.tmx"));
    ASSERT_NE(map, nullptr);
    const Picture picture(tmxtest::fixture("buch-outdoor.png"));
    TMXLayer* ground = map->getLayer("Ground");
    ASSERT_NE(ground, nullptr);
    uint32_t flags = 0;
    // The stored number is split: the low bits come back as the gid, and the flip bits go to the
    // optional second argument.
    EXPECT_EQ(ground->getTileGIDAt(Vec2(10, 10), &flags), 0x37u);
    EXPECT_EQ(flags, uint32_t(engine::TMX_TILE_HORIZONTAL_FLAG));

    // Gid 0x80000037: tile 54 (at (96, 32) in 24 columns of 16 pixels), mirrored left to right.
    placeCell(map, Vec2(10, 10), Vec2(40, 40));
    stepFrame();
    // Mirroring reads the columns backwards: i = 0 takes picture column 96 + 15 = 111.
    EXPECT_EQ(
        mismatches(Vec2(40, 40), 16, 16, [&](int i, int j) { return over(picture.at(96 + 15 - i, 32 + j), kBlack); }),
        0u);

    // Cell (1, 0): Fringe gid 93 (tile 92 at (320, 48)) over Ground gid 271 (tile 270 at (96, 176)).
    placeCell(map, Vec2(1, 0), Vec2(40, 40));
    stepFrame();
    // The nested calls follow the drawing order: ground over black first, then the fringe over
    // that result. This map has transparent pixels to allow for, so both steps use the picture's
    // alpha.
    EXPECT_EQ(
        mismatches(
            Vec2(40, 40), 16, 16,
            [&](int i, int j) { return over(picture.at(320 + i, 48 + j), over(picture.at(96 + i, 176 + j), kBlack)); },
            3),
        0u);
}

TEST_F(TMXTiledMapTest, IslandTilesFlippedDiagonallyAreTurned)
{
    TMXTiledMap* map = show(tmxtest::fixture("rpg/island.tmx"));
    ASSERT_NE(map, nullptr);
    const Picture picture(tmxtest::fixture("rpg/beach_tileset.png"));
    // Gid 0x60000173: tile 370 (at (160, 160) in 36 columns), flipped diagonally and vertically,
    // which turns it a quarter counter-clockwise: the pixel at (i, j) comes from (15 - j, i).
    placeCell(map, Vec2(22, 18), Vec2(40, 40));
    stepFrame();
    // The diagonal flip swaps x and y, and the vertical flip then turns the rows over. Pixel (i,
    // j) comes from (i, 15 - j) of the swapped tile, which is (15 - j, i) of the picture. The
    // block's top-left pixel is therefore the tile's top-right one.
    EXPECT_EQ(
        mismatches(Vec2(40, 40), 16, 16, [&](int i, int j) { return over(picture.at(160 + 15 - j, 160 + i), kBlack); }),
        0u);
}

TEST_F(TMXTiledMapTest, IslandWaterPlaysItsTileAnimation)
{
    TMXTiledMap* map = show(tmxtest::fixture("rpg/island.tmx"));
    ASSERT_NE(map, nullptr);
    const Picture picture(tmxtest::fixture("rpg/beach_tileset.png"));
    // Gid 149 is tile 148, animated through tiles 148, 157 and 166, 250 ms each (36 columns).
    const Vec2 frames[] = {{64, 64}, {208, 64}, {352, 64}};
    const auto sameRegion = [&](Vec2 a, Vec2 b) {
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                if (!(picture.at(int(a.x) + i, int(a.y) + j) == picture.at(int(b.x) + i, int(b.y) + j)))
                    return false;
        return true;
    };
    // Neighbouring frames must differ in the picture, or an animation that stands still could
    // pass.
    ASSERT_FALSE(sameRegion(frames[0], frames[1]));
    ASSERT_FALSE(sameRegion(frames[1], frames[2]));
    EXPECT_EQ(map->getLayer("Ground")->getTileGIDAt(Vec2(0, 0)), 149u);

    placeCell(map, Vec2(0, 0), Vec2(40, 40));
    // Draws the first frame without letting time pass.
    stepFrame(0);
    // One round lasts 750 ms, so the steps at 750 and 1000 ms show frames 0 and 1 again. Each new
    // frame must be up exactly at its 250 ms mark.
    const int expected[] = {0, 1, 2, 0, 1};
    for (size_t step = 0; step < std::size(expected); ++step) {
        SCOPED_TRACE(testing::Message() << "after " << step * 250 << " ms");
        const Vec2 frame = frames[expected[step]];
        EXPECT_EQ(mismatchesWithRegion(Vec2(40, 40), picture, int(frame.x), int(frame.y), 16, 16), 0u);
        // The time moves on after the check, so the loop's first pass sees the animation at 0 ms.
        // 0.25 is exact in binary, so the sum does not drift from the frame limits.
        stepFrame(0.25f);
    }
    // The gid stays what the file says; only the picture moves on.
    EXPECT_EQ(map->getLayer("Ground")->getTileGIDAt(Vec2(0, 0)), 149u);
}

TEST_F(TMXTiledMapTest, ExtraDataLeavesOutTheTilesItNamesBeforeTheLayersAreBuilt)
{
    TMXExtraData extra;
    extra.width = 50;
    extra.height = 50;
    // One count per cell, row by row, all starting at 0, which hides nothing.
    extra.hiddenLayerCounts.assign(50 * 50, 0);
    // Returns a reference, so the assignments below write straight into the extra data.
    const auto count = [&extra](int x, int y) -> uint8_t& {
        return extra.hiddenLayerCounts[size_t(y) * 50 + size_t(x)];
    };
    count(36, 0) = 2; // both layers
    count(36, 1) = 1; // Bottom only
    count(5, 5) = 1;
    count(36, 2) = 200; // more than there are layers
    TMXTiledMap* map = show(tmxtest::fixture("sewers.tmx"), &extra);
    ASSERT_NE(map, nullptr);
    TMXLayer* bottom = map->getLayer("Bottom");
    TMXLayer* top = map->getLayer("Top");
    struct Case {
        Vec2 cell;
        uint32_t bottomGid, topGid;
    };
    // A count of n empties the cell in the n lowest layers, so 1 takes only Bottom and 200 takes
    // both. Cells (36, 3) and (6, 5) have a count of 0 and keep their gids, which would catch a
    // shifted index or swapped x and y.
    const Case cases[] = {{{36, 0}, 0, 0}, {{36, 1}, 0, 54},  {{5, 5}, 0, 0},
                          {{36, 2}, 0, 0}, {{36, 3}, 34, 54}, {{6, 5}, 19, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell.x << ", " << c.cell.y);
        EXPECT_EQ(bottom->getTileGIDAt(c.cell), c.bottomGid);
        EXPECT_EQ(top->getTileGIDAt(c.cell), c.topGid);
    }
    const Picture picture(tmxtest::fixture("sewer_tileset.png"));
    // The cell is empty but still has a position, so it can be placed like any other; the tiles
    // are 24 pixels high, which puts the row below at y 40 - 24 = 16.
    placeCell(map, Vec2(36, 0), Vec2(40, 40));
    stepFrame();
    EXPECT_EQ(mismatches(Vec2(40, 40), 24, 24, [](int, int) { return kBlack; }), 0u) << "nothing left at (36, 0)";
    // (36, 1) lies just below: the top tile alone, at its opacity over the black background.
    const Color4B magenta{255, 0, 255, 255};
    EXPECT_EQ(mismatches(
                  Vec2(40, 16), 24, 24,
                  [&](int i, int j) {
                      const Color4B upper = picture.at(120 + i, 144 + j);
                      return upper == magenta ? kBlack : over(upper, kBlack, 125);
                  },
                  3),
              0u);
}

TEST_F(TMXTiledMapTest, TilesCanBeReplacedAndRemoved)
{
    TMXTiledMap* map = show(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    TMXLayer* ground = map->getLayer("Ground");
    const Picture picture(tmxtest::fixture("tmw_desert_spacing.png"));
    placeCell(map, Vec2(2, 2), Vec2(40, 40));
    // Draws the old tile once, so the edits below have to change a layer that has already been on
    // screen.
    stepFrame();

    ground->setTileGID(46, Vec2(2, 2));
    stepFrame();
    EXPECT_EQ(ground->getTileGIDAt(Vec2(2, 2)), 46u);
    // Gid 46 is tile 45, column 5 of row 5, at (166, 166) in the picture.
    EXPECT_EQ(mismatchesWithRegion(Vec2(40, 40), picture, 166, 166, 32, 32), 0u);

    ground->setTileGID(46, Vec2(2, 2), engine::TMX_TILE_VERTICAL_FLAG);
    stepFrame();
    uint32_t flags = 0;
    EXPECT_EQ(ground->getTileGIDAt(Vec2(2, 2), &flags), 46u);
    EXPECT_EQ(flags, uint32_t(engine::TMX_TILE_VERTICAL_FLAG));
    // getTiles holds the raw numbers with the flags still in them, row by row: cell (2, 2) is
    // entry 2 * 40 + 2 = 82. getTileGIDAt above returns the two parts separately.
    EXPECT_EQ(ground->getTiles()[2 * 40 + 2], 46u | engine::TMX_TILE_VERTICAL_FLAG);
    EXPECT_EQ(
        mismatches(Vec2(40, 40), 32, 32, [&](int i, int j) { return over(picture.at(166 + i, 166 + 31 - j), kBlack); }),
        0u);

    ground->removeTileAt(Vec2(2, 2));
    stepFrame();
    EXPECT_EQ(ground->getTileGIDAt(Vec2(2, 2), &flags), 0u);
    // flags still held the vertical bit from the earlier call, so this also shows that reading an
    // empty cell writes 0 to it.
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(mismatches(Vec2(40, 40), 32, 32, [](int, int) { return kBlack; }), 0u);
}

TEST_F(TMXTiledMapTest, EditsOutsideTheLayerOrOfUnknownTilesAreRefused)
{
    TMXTiledMap* map = show(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    TMXLayer* ground = map->getLayer("Ground");
    // A copy, not a reference, so later changes to the layer would show up in the comparison.
    const std::vector<uint32_t> before = ground->getTiles();
    engine::LogCapture log;
    // Columns and rows run from 0 to 39, so 40 is the first one outside. Each of the four refused
    // edits must log one line and leave the layer as it was.
    ground->setTileGID(5, Vec2(40, 0));
    ground->setTileGID(5, Vec2(-1, 3));
    ground->removeTileAt(Vec2(0, 40));
    ground->setTileGID(49, Vec2(1, 1)); // the 48 tiles of the picture end at gid 48
    EXPECT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(ground->getTiles(), before);
    EXPECT_EQ(ground->getTileGIDAt(Vec2(40, 0)), 0u);
    // A row of -0.5 would become row 0 if it were simply cut to an integer, and cell (0, 0) holds
    // gid 30. The answer must be 0, so negative fractions count as outside.
    EXPECT_EQ(ground->getTileGIDAt(Vec2(0.5f, -0.5f)), 0u);
    EXPECT_EQ(map->getLayer("NoSuchLayer"), nullptr);
}

TEST_F(TMXTiledMapTest, CellPositionsCountRowsFromTheTop)
{
    TMXTiledMap* map = show(tmxtest::fixture("desert.tmx"));
    ASSERT_NE(map, nullptr);
    const TMXLayer* ground = map->getLayer("Ground");
    // Positions are a cell's lower-left corner with y upwards. Row 0 of 40 is the highest, so its
    // y is 39 * 32 = 1248; row 39 is at 0 and row 1 at 38 * 32 = 1216.
    EXPECT_EQ(ground->getPositionAt(Vec2(0, 0)), Vec2(0, 1248));
    EXPECT_EQ(ground->getPositionAt(Vec2(3, 39)), Vec2(96, 0));
    EXPECT_EQ(ground->getPositionAt(Vec2(39, 1)), Vec2(1248, 1216));
}

TEST_F(TMXTiledMapTest, EveryFlipFlagCombinationShowsTheTileTurnedAsTheFormatDefines)
{
    testsupport::TempDir dir;
    // One 8 x 8 tile: red, green / blue, white quadrants.
    ASSERT_TRUE(tmxtest::writePNG(dir.str() + "quadrants.png", 8, 8, [](int x, int y) {
        return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
    }));
    constexpr uint32_t H = engine::TMX_TILE_HORIZONTAL_FLAG, V = engine::TMX_TILE_VERTICAL_FLAG,
                       D = engine::TMX_TILE_DIAGONAL_FLAG;
    struct Case {
        const char* name;
        uint32_t flags;
        Color4B topLeft, topRight, bottomLeft, bottomRight;
    };
    // The diagonal flag applies first and swaps the top-right and bottom-left quadrants; the
    // horizontal and vertical flags then act on that result. For D | H the swap gives red, blue /
    // green, white, and mirroring it gives blue, red / white, green.
    const Case cases[] = {
        {"none", 0, kRed, kGreen, kBlue, kWhite},
        {"horizontal", H, kGreen, kRed, kWhite, kBlue},
        {"vertical", V, kBlue, kWhite, kRed, kGreen},
        {"both", H | V, kWhite, kBlue, kGreen, kRed},
        {"diagonal", D, kRed, kBlue, kGreen, kWhite},
        {"quarter clockwise", D | H, kBlue, kRed, kWhite, kGreen},
        {"quarter counter-clockwise", D | V, kGreen, kWhite, kRed, kBlue},
        {"anti-diagonal", D | H | V, kWhite, kGreen, kBlue, kRed},
    };
    // One cell per case in a single row. Every flipped gid also carries the hexagonal rotation
    // bit, which must neither change the picture in an orthogonal map nor be taken for part of the
    // gid.
    std::vector<uint32_t> gids;
    for (const Case& c : cases)
        gids.push_back(1 | c.flags | (c.flags ? uint32_t(engine::TMX_TILE_ROTATED_HEXAGONAL_FLAG) : 0u));
    const int cells = int(gids.size());
    dir.write("flips.tmx",
              tmxtest::mapDocument(
                  cells, 1, 8, 8,
                  tmxtest::tilesetElement(1, 8, 8, "quadrants.png") +
                      tmxtest::layerElement("l", cells, 1, tmxtest::dataElement("csv", "", tmxtest::csvData(gids)))));
    TMXTiledMap* map = show(dir.str() + "flips.tmx");
    ASSERT_NE(map, nullptr);
    map->setPosition(10, 10);
    stepFrame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The map's corner is at (10, 10) and each tile is 8 wide and high. The points 2 and 6
        // from the left, at y 12 and 16, are the centres of the four quadrants.
        const float left = 10 + float(i) * 8;
        EXPECT_TRUE(rgbNear(pixelAtDesign(left + 2, 16), cases[i].topLeft)) << "top left";
        EXPECT_TRUE(rgbNear(pixelAtDesign(left + 6, 16), cases[i].topRight)) << "top right";
        EXPECT_TRUE(rgbNear(pixelAtDesign(left + 2, 12), cases[i].bottomLeft)) << "bottom left";
        EXPECT_TRUE(rgbNear(pixelAtDesign(left + 6, 12), cases[i].bottomRight)) << "bottom right";
    }
}

TEST_F(TMXTiledMapTest, HiddenLayersOffsetsAndTallTilesAreDrawnAsTheFileSays)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(tmxtest::writePNG(dir.str() + "colors.png", 32, 8, [](int x, int) {
        // Four 8-pixel tiles, so with a first gid of 1 red is 1, green 2, blue 3 and white 4. The
        // tall set then starts at 5, with red as 5 and green as 6.
        return x < 8 ? kRed : x < 16 ? kGreen : x < 24 ? kBlue : kWhite;
    }));
    ASSERT_TRUE(tmxtest::writePNG(dir.str() + "tall.png", 16, 16, [](int x, int) { return x < 8 ? kRed : kGreen; }));
    const auto csv = [](const std::vector<uint32_t>& gids) {
        return tmxtest::dataElement("csv", "", tmxtest::csvData(gids));
    };
    // 4 x 2 cells of 8 pixels. "base": red everywhere; "hidden": green, not visible; "shifted":
    // one blue tile moved 8 right and 8 down from cell (0, 0); "tall": 8 x 16 tiles standing on
    // row 1 (red, column 2) and row 0 (green, column 2) - the lower row is drawn last.
    const std::string body =
        tmxtest::tilesetElement(1, 8, 8, "colors.png") + tmxtest::tilesetElement(5, 8, 16, "tall.png") +
        tmxtest::layerElement("base", 4, 2, csv({1, 1, 1, 1, 1, 1, 1, 1})) +
        tmxtest::layerElement("hidden", 4, 2, csv({2, 2, 2, 2, 2, 2, 2, 2}), "visible=\"0\"") +
        tmxtest::layerElement("shifted", 4, 2, csv({3, 0, 0, 0, 0, 0, 0, 0}), "offsetx=\"8\" offsety=\"8\"") +
        tmxtest::layerElement("tall", 4, 2, csv({0, 0, 6, 0, 0, 0, 5, 0}));
    dir.write("layers.tmx", tmxtest::mapDocument(4, 2, 8, 8, body));
    TMXTiledMap* map = show(dir.str() + "layers.tmx");
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->getLayer("hidden")->isVisible());
    map->setPosition(20, 20);
    stepFrame();
    // Rows: row 1 covers design y 20..28, row 0 covers 28..36; the tall tiles reach 16 up.
    EXPECT_TRUE(rgbNear(pixelAtDesign(24, 32), kRed)) << "cell (0, 0): base, the hidden layer not drawn";
    // The offset counts y downwards as the file does: 8 right and 8 down takes the tile from cell
    // (0, 0) to cell (1, 1), while on screen it moves to a lower y.
    EXPECT_TRUE(rgbNear(pixelAtDesign(32, 24), kBlue)) << "cell (1, 1): the shifted tile";
    EXPECT_TRUE(rgbNear(pixelAtDesign(24, 24), kRed)) << "cell (0, 1)";
    EXPECT_TRUE(rgbNear(pixelAtDesign(38, 24), kRed)) << "cell (2, 1): the red tall tile's lower half";
    // Red here could also be the base layer if the green tile were never drawn; the next check
    // rules that out, because the base does not reach y 40.
    EXPECT_TRUE(rgbNear(pixelAtDesign(38, 32), kRed)) << "cell (2, 0): row 1's tile covers row 0's";
    EXPECT_TRUE(rgbNear(pixelAtDesign(38, 40), kGreen)) << "above the map: row 0's tile sticks out";
}

TEST_F(TMXTiledMapTest, MapLayerAndTilePropertiesAreKept)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(tmxtest::writePNG(dir.str() + "t.png", 16, 8, [](int, int) { return kRed; }));
    const std::string tileset = tmxtest::tilesetElement(
        1, 8, 8, "t.png", "", "",
        "<tile id=\"1\"><properties><property name=\"walkable\" type=\"bool\" value=\"false\"/></properties></tile>");
    // Written out by hand so that the layer's properties can stand before its data.
    const std::string layer = "<layer name=\"l\" width=\"1\" height=\"1\"><properties><property name=\"depth\" "
                              "type=\"int\" value=\"3\"/></properties>" +
                              tmxtest::dataElement("csv", "", "2") + "</layer>";
    dir.write("p.tmx", tmxtest::mapDocument(1, 1, 8, 8,
                                            "<properties><property name=\"music\" value=\"cave.ogg\"/></properties>" +
                                                tileset + layer));
    TMXTiledMap* map = show(dir.str() + "p.tmx");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getProperty("music").asString(), "cave.ogg");
    EXPECT_TRUE(map->getProperty("none").isNull());
    EXPECT_EQ(map->getLayer("l")->getProperty("depth").asInt(), 3);
    // Tile ids count from 0 within their set, so id 1 with first gid 1 is gid 2. The flip bit must
    // be masked off before the lookup, or a flipped tile would lose its properties.
    const engine::ValueMap* tile = map->getPropertiesForGID(2 | engine::TMX_TILE_HORIZONTAL_FLAG);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(engine::valueAt(*tile, "walkable").asBool());
    // Gid 1 is a real tile without properties and gid 0 is no tile at all; both give null, so
    // callers must test the pointer.
    EXPECT_EQ(map->getPropertiesForGID(1), nullptr);
    EXPECT_EQ(map->getPropertiesForGID(0), nullptr);
}

TEST_F(TMXTiledMapTest, AMissingOrBrokenTilesetPictureGivesNoMap)
{
    testsupport::TempDir dir;
    const std::string layer = tmxtest::layerElement("l", 1, 1, tmxtest::dataElement("csv", "", "1"));
    dir.write("missing.tmx", tmxtest::mapDocument(1, 1, 8, 8, tmxtest::tilesetElement(1, 8, 8, "nothere.png") + layer));
    dir.write("broken.png", "not a picture at all");
    dir.write("broken.tmx", tmxtest::mapDocument(1, 1, 8, 8, tmxtest::tilesetElement(1, 8, 8, "broken.png") + layer));
    {
        // Each map gets its own capture in its own block, so the lines of one cannot be counted
        // for the other.
        engine::LogCapture log;
        EXPECT_EQ(show(dir.str() + "missing.tmx"), nullptr);
        // Exactly one line, checked before it is indexed, and it must name the picture that was
        // not found.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("nothere.png"), std::string::npos) << log.lines()[0];
    }
    {
        engine::LogCapture log;
        EXPECT_EQ(show(dir.str() + "broken.tmx"), nullptr);
        ASSERT_FALSE(log.lines().empty());
        // Other lines may come first for an unreadable picture; the last one has to name the map.
        EXPECT_NE(log.lines().back().find("broken.tmx"), std::string::npos) << log.lines().back();
    }
    // show adds only maps that were loaded, so two failures leave the scene empty.
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST(TMXExtraData, IsAppliedOnlyWhenItCoversTheMapExactly)
{
    struct Case {
        const char* name;
        int width, height;
        size_t bytes;
        bool applied;
    };
    // The map is 50 x 50, so 2500 counts are needed. The narrower row has the right number of
    // counts with the wrong width, and the taller one has counts that fit its own size but not the
    // map's. Both must be refused, so the byte count alone is not enough.
    const Case cases[] = {
        {"the map's size", 50, 50, 2500, true},  {"narrower", 49, 50, 2500, false}, {"taller", 50, 51, 2550, false},
        {"too few counts", 50, 50, 2499, false}, {"nothing", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = engine::TMXMapInfo::create(tmxtest::fixture("sewers.tmx"));
        ASSERT_NE(map, nullptr);
        const auto before = map->getLayers()[0].gids;
        // A count of 1 in each cell empties the lowest layer wherever the data is applied.
        TMXExtraData extra{c.width, c.height, std::vector<uint8_t>(c.bytes, 1)};
        EXPECT_EQ(engine::applyExtraData(*map, extra), c.applied);
        // Applied data must change the lowest layer, and refused data must leave every gid in it
        // alone.
        EXPECT_EQ(map->getLayers()[0].gids == before, !c.applied);
        EXPECT_EQ(map->getLayers()[1].gids.size(), 2500u);
    }
    // This test does not use the fixture, so its teardown does not run and the file utilities are
    // destroyed here.
    engine::FileUtils::destroyInstance();
}

// The usual layout of a game's map folder: maps in subfolders sharing tilesets and pictures one
// level up, read through the file layer's search paths.
TEST_F(TMXTiledMapTest, MapsInSubfoldersShareTilesetsAndPicturesOneLevelUp)
{
    testsupport::TempDir dir;
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    // The picture is named relative to the tileset's own folder: maps/colors.png, even though the
    // map that uses the set lies in maps/sewer.
    dir.write("maps/common.tsx",
              "<tileset name=\"common\" tilewidth=\"8\" tileheight=\"8\"><image source=\"colors.png\" width=\"32\" "
              "height=\"8\"/></tileset>");
    ASSERT_TRUE(tmxtest::writePNG(dir.str() + "maps/colors.png", 32, 8, [](int x, int) {
        return x < 8 ? kRed : x < 16 ? kGreen : x < 24 ? kBlue : kWhite;
    }));
    const std::string layer = tmxtest::layerElement("l", 2, 1, tmxtest::dataElement("csv", "", "3,2"));
    dir.write("maps/sewer/room.tmx",
              tmxtest::mapDocument(2, 1, 8, 8, "<tileset firstgid=\"1\" source=\"../common.tsx\"/>" + layer));
    dir.write("maps/cave/room.tmx",
              tmxtest::mapDocument(2, 1, 8, 8, tmxtest::tilesetElement(1, 8, 8, "../colors.png") + layer));
    // The first two names are found through the search path. The third is the absolute name of the
    // first map, whose reference must resolve in the same way.
    for (const std::string& file : {std::string("maps/sewer/room.tmx"), std::string("maps/cave/room.tmx"),
                                    dir.str() + "maps/sewer/room.tmx"}) {
        SCOPED_TRACE(file);
        engine::LogCapture log;
        TMXTiledMap* map = show(file);
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        map->setPosition(20, 20);
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(24, 24), kBlue)) << "cell (0, 0): tile 3";
        EXPECT_TRUE(rgbNear(pixelAtDesign(32, 24), kGreen)) << "cell (1, 0): tile 2";
        // Removed so that the next map is drawn alone, and tiles of this one cannot stand in for
        // missing ones.
        scene()->removeAllChildren();
    }
}

TEST_F(TMXTiledMapTest, ReferencesThatClimbAboveTheAssetRootsAreRefusedWithTheMapAndReference)
{
    testsupport::TempDir outside;
    testsupport::TempDir root;
    engine::FileUtils::getInstance().setSearchPaths({root.str()});
    // The picture really exists and is valid, so an absolute reference to it cannot fail merely
    // because the file is absent.
    ASSERT_TRUE(tmxtest::writePNG(outside.file("secret.png").string(), 8, 8, [](int, int) { return kRed; }));
    const std::string secret = outside.str() + "secret.png";
    // From the map's folder up to the file system's top, then down to the picture.
    std::string climb;
    // One step up for each folder in the path: from /a/b/maps that is three. Dropping the leading
    // slash of the picture's path then lets it follow the last step.
    for (const auto& segment : (root.path() / "maps").relative_path())
        climb += segment.empty() ? "" : "../";
    climb += secret.substr(1);
    const std::string layer = tmxtest::layerElement("l", 1, 1, tmxtest::dataElement("csv", "", "1"));
    struct Case {
        std::string map;
        std::string reference;
    };
    // From maps/sub two steps up reach the root and the third leaves it. The other rows try an
    // absolute picture path and the long climb, with maps named both relative to the search path
    // and absolutely.
    const Case cases[] = {
        {"maps/sub/room.tmx", "../../../secret.png"},
        {"maps/sub/room.tmx", secret},
        {root.str() + "maps/room.tmx", climb},
        {root.str() + "maps/room.tmx", secret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map + " + " + c.reference);
        // root.write takes a name below the root, so the root is cut from an absolute map name,
        // leaving maps/room.tmx.
        const std::string relative = c.map[0] == '/' ? c.map.substr(root.str().size()) : c.map;
        root.write(relative, tmxtest::mapDocument(1, 1, 8, 8, tmxtest::tilesetElement(1, 8, 8, c.reference) + layer));
        engine::LogCapture log;
        EXPECT_EQ(show(c.map), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string& line = log.lines()[0];
        EXPECT_NE(line.find(c.map), std::string::npos) << line;
        // The message must quote the reference just as the map wrote it, not the path it resolves
        // to, so that it can be found in the file.
        EXPECT_NE(line.find("'" + c.reference + "' lies outside the asset folders"), std::string::npos) << line;
    }
}
