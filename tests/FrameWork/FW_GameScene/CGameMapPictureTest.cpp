/*
 * Checks how the map loads its picture pieces, composes them into a render target and shows,
 * breaks or overlays the result. A window of 5 by 4 pieces of 256 pixels is chosen with loadTile,
 * which requests the pieces it lacks; drainLoads lets the requests arrive, and update draws them
 * into the 1280 by 1024 target. Tests that look at the screen also need setMapPos and stepFrame
 * before reading pixels. Most tests start from pieceMap, which loads map 5 on resource 3, and some
 * then switch to a map with the same or another resource.
 */
#include "MapFixture.h"

#include "FrameWork/FW_Effect/BreakMesh.h"
#include "FrameWork/FW_Effect/BreakSprite.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <cstdlib>

namespace {

using testsupport::rgbNear;

// Adds piece maps and pixel checks to MapFixture. Colours come from pieceColour(col, row), so a
// pixel tells which piece was drawn there.
class GameMapPictureTest : public MapFixture {
protected:
    // Map 5 on resource 3: cols x rows pieces, every piece written (tiny unless drawn).
    void pieceMap(int cols, int rows, int pieceSize = 4)
    {
        link(5, 3, CGameMap::kKindPieces);
        // Tiles are 32 pixels wide, so a piece spans 8 tiles on either axis.
        writeBlockFile(5, openField(cols * 8, rows * 8));
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                writePiece(3, c, r, pieceColour(c, r), pieceSize);
        ASSERT_TRUE(map().loadMap(5, false, 0, 0));
        // Discards what has been requested so far, so a test counts its own loadTile requests
        // alone.
        takeRequests();
    }
    // The render target's pixel at window pixel (x, y) from the top-left. The target keeps the
    // window's top row in its first texture row, as pictures are stored, which readPixels (GL rows
    // from the top of the framebuffer) lists last.
    engine::Color4B targetPixel(int x, int y)
    {
        const std::vector<uint8_t> rgba = map().getRenderTexture()->readPixels();
        // Window row 0 is row 1023 of the read-back, so pixel (0, 0) starts at byte 1023 * 1280 *
        // 4. A pixel takes four bytes, in RGBA order.
        const size_t i = (size_t(CGameMap::kTargetHeight - 1 - y) * CGameMap::kTargetWidth + size_t(x)) * 4;
        return engine::Color4B{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    // Every piece of the window shows its own colour at its centre.
    void expectWindowShows(int col, int row)
    {
        // The whole window must lie inside the map and the pieces must be 256 pixels in size, or
        // the centres sampled here show something else.
        for (int c = 0; c < CGameMap::kWindowCols; ++c)
            for (int r = 0; r < CGameMap::kWindowRows; ++r)
                EXPECT_TRUE(rgbNear(targetPixel(c * 256 + 128, r * 256 + 128), pieceColour(col + c, row + r)))
                    << "window piece " << c << "," << r;
    }
};

} // namespace

TEST_F(GameMapPictureTest, MovingTheWindowRequestsOnlyTheNewColumn)
{
    pieceMap(12, 8);
    // Window (3, 2) covers columns 3 to 7 and rows 2 to 5, hence 20 requests. Moving to column 4
    // brings in column 8 alone.
    map().loadTile(3, 2, false);
    EXPECT_EQ(takeRequests().size(), 20u);
    map().loadTile(4, 2, false);
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"8,2", "8,3", "8,4", "8,5"}));
    map().loadTile(4, 2, false);
    EXPECT_TRUE(takeRequests().empty()) << "the same window again";
    map().loadTile(4, 3, false);
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"4,6", "5,6", "6,6", "7,6", "8,6"}));
    // The window would reach column 14 and row 9, but the map ends at column 11 and row 7, which
    // leaves 2 by 2 pieces.
    map().loadTile(10, 6, false);
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"10,6", "10,7", "11,6", "11,7"})) << "cut at the map's edge";
    map().loadTile(-1, 0, true);
    // A negative column is ignored, so the window stays where the last valid call put it.
    EXPECT_EQ(map().getCurWindowCol(), 10);
    drainLoads();
}

TEST_F(GameMapPictureTest, APieceDeliveredTwiceKeepsTheFirstTexture)
{
    pieceMap(6, 4);
    engine::Texture2D* first = testsupport::makeSolidTexture(4, 4, testsupport::colors::kRed);
    engine::Texture2D* second = testsupport::makeSolidTexture(4, 4, testsupport::colors::kBlue);
    // Window (0, 0) ends at column 4, so piece (5, 3) is not requested and the textures handed in
    // below are the first it gets.
    map().loadTile(0, 0, false);
    drainLoads();
    map().update();
    EXPECT_FALSE(map().isDirty());
    map().render(first, 5, 5, 3, nullptr);
    EXPECT_EQ(map().getPieceTexture(5, 3), first);
    map().update();
    map().render(second, 5, 5, 3, nullptr);
    EXPECT_EQ(map().getPieceTexture(5, 3), first);
    // The second delivery marks the map dirty even though the stored texture stays.
    EXPECT_TRUE(map().isDirty());
    map().render(second, 5, 6, 0, nullptr); // outside the map: nothing stored
    map().render(second, 5, -1, 0, nullptr);
}

TEST_F(GameMapPictureTest, PiecesOfAMapLeftBehindAreDropped)
{
    pieceMap(6, 4);
    // Maps 5 and 6 share resource 3, so requests made for map 5 are still pending after the
    // switch.
    link(6, 3, CGameMap::kKindPieces);
    writeBlockFile(6, openField(48, 32));
    map().loadTile(0, 0, false);
    ASSERT_TRUE(map().loadMap(6, false, 0, 0)) << "same picture: the window's requests stay on their way";
    ASSERT_GT(map().pendingPieceCount(), 0u);
    drainLoads();
    EXPECT_EQ(map().getPieceTexture(0, 0), nullptr);
    engine::Texture2D* late = testsupport::makeSolidTexture(4, 4, testsupport::colors::kRed);
    // A piece carries the number of the map it was requested for; 5 is no longer the current map,
    // so nothing is stored, although the resource is the same.
    map().render(late, 5, 1, 1, nullptr);
    EXPECT_EQ(map().getPieceTexture(1, 1), nullptr);
}

TEST_F(GameMapPictureTest, ASwitchOnTheSamePictureKeepsItsTextures)
{
    pieceMap(6, 4);
    map().loadTile(0, 0, false);
    drainLoads();
    engine::Texture2D* kept = map().getPieceTexture(2, 1);
    ASSERT_NE(kept, nullptr);
    link(6, 3, CGameMap::kKindPieces);
    MapBlockData other = openField(48, 32);
    // One blocked tile tells the two block files apart: the textures stay, but the collision data
    // must come from map 6.
    other.grid[0] = 1;
    writeBlockFile(6, other);
    ASSERT_TRUE(map().loadMap(6, false, 0, 0));
    EXPECT_EQ(map().getPieceTexture(2, 1), kept);
    EXPECT_TRUE(map().isBlockByColAndRow(0, 0, false));

    link(7, 4, CGameMap::kKindPieces);
    writeBlockFile(7, openField(16, 16));
    ASSERT_TRUE(map().loadMap(7, false, 0, 0));
    EXPECT_EQ(map().getPieceTexture(0, 0), nullptr) << "another picture: the pieces are released";
    // The pieces must leave the shared texture cache too, not just the map's own table.
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureForKey(assets.str() + "assets/map/CUTMap/3/pic2_1.jpg"),
              nullptr);
}

TEST_F(GameMapPictureTest, ImageBorderIsTheBlockOfFiveKeptInsideTheMap)
{
    struct Case {
        int mapCols, mapRows;
        engine::Vec2 piece, leftTop, rightBottom;
    };
    // The block runs from two before the piece to three after it, the end being exclusive: column
    // 7 gives 5 to 10. Piece 19 would give 17 to 22 and is shifted to 15 to 20. With 3 columns the
    // block shrinks to 0 to 3.
    const Case cases[] = {
        {20, 20, {1, 1}, {0, 0}, {5, 5}},
        {20, 20, {19, 19}, {15, 15}, {20, 20}},
        {20, 20, {7, 3}, {5, 1}, {10, 6}},
        {3, 20, {1, 9}, {0, 7}, {3, 12}},
    };
    for (const Case& c : cases) {
        map().setMapWidth(c.mapCols * 256);
        map().setMapHeight(c.mapRows * 256);
        engine::Vec2 leftTop, rightBottom;
        map().getImgBorder(c.piece, &leftTop, &rightBottom);
        EXPECT_EQ(leftTop, c.leftTop) << c.piece.x << "," << c.piece.y;
        EXPECT_EQ(rightBottom, c.rightBottom) << c.piece.x << "," << c.piece.y;
    }
}

TEST_F(GameMapPictureTest, FocusPreloadingStartsOnceTheFocusMoves)
{
    pieceMap(12, 8);
    // Packed before the log capture starts, so the counts below cover the preload calls alone.
    packEverything();
    engine::LogCapture log;
    map().preloadMapByFocus(0, 0);
    map().preloadMapByFocus(600, 600);
    EXPECT_FALSE(log.contains("AddAsynImage")) << "the first calls only store the focus";
    // The block of five around (3, 2) spans columns 1 to 5 and rows 0 to 4. Column 5 and row 2
    // have five pieces each and share (5, 2), which makes 9.
    map().preloadMapByFocus(640, 600);
    // Moving right from piece (2, 2): the target is (3, 2); its leading column 5 and row 2.
    EXPECT_EQ(log.count("<CLoadMgr::AddAsynImage> add image"), 9u);
    EXPECT_TRUE(log.contains("pic5_0.jpg"));
    EXPECT_TRUE(log.contains("pic5_4.jpg"));
    EXPECT_TRUE(log.contains("pic1_2.jpg"));
    log.clear();
    // 700 / 256 is still piece 2, so the prediction has not been reached and the pieces are queued
    // again.
    map().preloadMapByFocus(700, 600);
    EXPECT_TRUE(log.contains("AddAsynImage")) << "still short of the predicted piece";
    log.clear();
    // 800 / 256 is piece 3, the one predicted while moving right.
    map().preloadMapByFocus(800, 600);
    EXPECT_FALSE(log.contains("AddAsynImage")) << "the predicted piece reached in the same direction";
}

TEST_F(GameMapPictureTest, BulkPreloadingQueuesTheMapOrTheBlockAroundATile)
{
    pieceMap(7, 6);
    packEverything();
    engine::LogCapture log;
    // With -1 for the tile the whole map is queued, 7 * 6 = 42 pieces.
    map().addMapToAsyn(5, -1, -1, false);
    EXPECT_EQ(log.count("<CLoadMgr::AddAsynImage> add image"), 42u);
    log.clear();
    // Tile 48 lies in piece 48 / 8 = 6, the last column, so the block of five is shifted to
    // columns 2 to 6 and rows 0 to 4.
    map().addMapToAsyn(5, 48, 0, false);
    EXPECT_EQ(log.count("<CLoadMgr::AddAsynImage> add image"), 25u);
    EXPECT_TRUE(log.contains("pic6_4.jpg"));
    EXPECT_FALSE(log.contains("pic1_0.jpg"));
    log.clear();
    // Map 9 is linked, but no block file or piece has been written for it.
    link(9, 9, CGameMap::kKindPieces);
    map().addMapToAsyn(9, -1, -1, true);
    EXPECT_TRUE(log.contains("<CGameMap::addMapToAsyn>Cannot add map 9"));
}

TEST_F(GameMapPictureTest, NothingHappensWhileTheRenderTargetIsReleased)
{
    pieceMap(6, 4, 256);
    map().loadTile(0, 0, false);
    drainLoads();
    // Empties the request list so that the count after the release covers the move to column 1
    // alone.
    takeRequests();
    map().unloadRenderTexture();
    EXPECT_EQ(map().getRenderTexture(), nullptr);
    peerCalls.clear();
    map().loadTile(1, 0, false);
    map().update();
    EXPECT_TRUE(peerCalls.empty()) << "no unit update, no break step";
    // The map stays dirty, so the move made while the target was gone is still drawn once it is
    // back.
    EXPECT_TRUE(map().isDirty());

    EXPECT_EQ(takeRequests().size(), 4u) << "released: the whole window is asked for, only column 5 is new";
    map().MapBreak(engine::Vec2(10, 10));
    EXPECT_FALSE(map().isBreaking()) << "no picture to break";
    // The drawing needs this order: the target first, then the arrival of column 5, then the
    // update that composes the window.
    map().reloadRenderTexture();
    EXPECT_FALSE(map().isRenderTextureReleased());
    drainLoads();
    map().update();
    expectWindowShows(1, 0);
}

TEST_F(GameMapPictureTest, TheRenderTargetShowsTheWindowsPiecesAfterTheViewMoves)
{
    pieceMap(8, 6, 256);
    map().loadTile(1, 1, false);
    drainLoads();
    map().update();
    expectWindowShows(1, 1);
    // The target's last pixel belongs to window piece (4, 3), which is map piece (1 + 4, 1 + 3).
    EXPECT_TRUE(rgbNear(targetPixel(1279, 1023), pieceColour(5, 4)));

    map().loadTile(3, 2, false);
    drainLoads();
    map().update();
    expectWindowShows(3, 2);
    // Window (6, 4) has just columns 6 and 7 and rows 4 and 5 to show. Pixel (300, 300) is in
    // window piece (1, 1), so map piece (7, 5); x = 600 would be column 8 and must not keep the
    // previous window's picture.
    map().loadTile(6, 4, false);
    drainLoads();
    map().update();
    EXPECT_TRUE(rgbNear(targetPixel(300, 300), pieceColour(7, 5)));
    EXPECT_TRUE(rgbNear(targetPixel(600, 100), testsupport::colors::kBlack)) << "beyond the map's last column";
}

TEST_F(GameMapPictureTest, TheScreenShowsTheViewsLeftTopAtItsTopLeft)
{
    pieceMap(8, 6, 256);
    // The view's left-top at map pixel (300, 280): window (1, 1), offsets as the camera passes them.
    map().loadTile(1, 1, false);
    drainLoads();
    // The offsets are -44 and 24: the picture moves left by the part of piece column 1 that is
    // already past, and up by the part of row 1.
    map().setMapPos(-(300 % 256), 280 % 256);
    map().update();
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtFrame(1, 1), pieceColour(1, 1)));
    // Map pixel (300 + 250, 280 + 150) lies in piece (2, 1).
    EXPECT_TRUE(rgbNear(pixelAtFrame(250, 150), pieceColour(2, 1)));
    // Piece column 2 begins at map x 512, which is screen x 212, so 210 and 214 lie on either side
    // of the seam.
    EXPECT_TRUE(rgbNear(pixelAtFrame(210, 10), pieceColour(1, 1)));
    EXPECT_TRUE(rgbNear(pixelAtFrame(214, 10), pieceColour(2, 1)));

    // The view moves down to (300, 400): rows 0 to 111 of the screen show piece row 1, the rest row 2.
    map().setMapPos(-(300 % 256), 400 % 256);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtFrame(10, 110), pieceColour(1, 1)));
    EXPECT_TRUE(rgbNear(pixelAtFrame(10, 113), pieceColour(1, 2)));
    EXPECT_TRUE(rgbNear(pixelAtFrame(300, 190), pieceColour(2, 2)));
}

TEST_F(GameMapPictureTest, BreakWalksThroughItsStatesAndTheOverlayDrawsTheGrid)
{
    pieceMap(6, 4, 256);
    // Set up before MapBreak, as the break's times are measured on this clock and move on with
    // advanceMs.
    engine::ManualClockScope clock;
    map().loadTile(0, 0, false);
    drainLoads();
    map().MapBreak(engine::Vec2(100, 100));
    EXPECT_TRUE(map().isBreaking());
    ASSERT_NE(map().getBreakSprite(), nullptr);
    map().update();
    EXPECT_TRUE(rgbNear(targetPixel(128, 128), testsupport::colors::kBlack)) << "a break clears the window";
    engine::LogCapture log;
    // Each step passes one of the times 100, 800 and 4200 ms after the start.
    struct Step {
        int64_t ms;
        int state;
    };
    // The totals are 100, 150, 800, 801 and 4200 ms. A time has to be exceeded, not just reached:
    // at 100 and at 800 the state is unchanged, and at 4200 the sprite still exists.
    for (const Step& step : {Step{100, 0}, Step{50, 1}, Step{650, 1}, Step{1, 2}, Step{3399, 2}}) {
        engine::Clock::advanceMs(step.ms);
        map().update();
        ASSERT_NE(map().getBreakSprite(), nullptr);
        EXPECT_EQ(map().getBreakSprite()->getState(), step.state) << "after " << step.ms;
    }
    EXPECT_FALSE(map().getBreakSprite()->getTris().empty()) << "really broken";
    EXPECT_EQ(map().getBreakSprite()->getNumberOfRunningActions(), 1u) << "really falling";
    EXPECT_EQ(log.count("timePass index:"), 2u);
    // At 4201 ms the last time is passed and the sprite is dropped.
    engine::Clock::advanceMs(1);
    map().update();
    EXPECT_EQ(map().getBreakSprite(), nullptr);
    EXPECT_EQ(log.count("timePass index:"), 3u);
    EXPECT_FALSE(map().isBreaking());

    map().activeToolUse();
    map().setShowGrid(true);
    map().setShowBlock(true);
    map().update();
    EXPECT_NE(map().getToolDrawNode(), nullptr);
    map().releaseToolUse();
    EXPECT_EQ(map().getToolDrawNode(), nullptr);
}

TEST_F(GameMapPictureTest, AfterABreakTheWindowShowsItsPicturesAgainWhereTheViewStands)
{
    pieceMap(6, 4, 256);
    engine::ManualClockScope clock;
    map().loadTile(0, 0, false);
    drainLoads();
    map().update();
    map().MapBreak(engine::Vec2(100, 100));

    // Another map on its own picture while the break runs, as a jump point leads to.
    link(6, 4, CGameMap::kKindPieces);
    writeBlockFile(6, openField(6 * 8, 4 * 8));
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r)
            writePiece(4, c, r, pieceColour(c, r), 256);
    ASSERT_TRUE(map().loadMap(6, false, 0, 0));
    map().loadTile(0, 0, false);
    drainLoads();
    map().update();
    // The new map's pieces have arrived, but a running break keeps the window black.
    ASSERT_TRUE(rgbNear(targetPixel(128, 128), testsupport::colors::kBlack)) << "the break clears the window";
    // Past the times the break breaks (100 ms), falls (800 ms) and ends (4200 ms).
    for (int ms : {101, 700, 3401}) {
        engine::Clock::advanceMs(ms);
        map().update();
    }
    // The window was cleared and the view has not moved since, so the pictures must come back
    // without another loadTile.
    ASSERT_FALSE(map().isBreaking());
    map().update();
    expectWindowShows(0, 0);
}

// The break sprite covers the map sprite: its pieces lie where the picture was, in world units, and
// the screen shows the same picture apart from the cracks until the pieces fall.
TEST_F(GameMapPictureTest, TheMapBreaksWhereItsPictureIsShown)
{
    pieceMap(6, 4, 256);
    engine::ManualClockScope clock;
    // A fixed seed for the drand48 family makes the random cracks the same in every run, which
    // keeps the pixel counts below stable.
    srand48(11);
    map().loadTile(0, 0, false);
    drainLoads();
    map().setMapPos(-40, 30);
    map().update();
    stepFrame();
    // Kept as a copy, since the frame is read again after the break.
    const std::vector<uint8_t> whole = gl().framePixels();
    map().MapBreak(engine::Vec2(150, 120));
    // Just past 100 ms the picture is broken but not yet falling, so the pieces are still in
    // place.
    engine::Clock::advanceMs(101);
    map().update();
    se::CCBreakSprite* sprite = map().getBreakSprite();
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getState(), 1);
    // Map sprite's left edge at x = -40, its top at the window's top plus 30.
    const se::Cmesh& mesh = *sprite->getTriMesh();
    // Checks every seventh vertex. World y grows upwards and the window is 200 high, so the
    // picture's top is at 200 + 30 = 230; a vertex with texture coordinates (0.5, 0.5) belongs at
    // x = 600, y = -282.
    for (size_t i = 0; i < mesh.vertices.size(); i += 7) {
        EXPECT_NEAR(mesh.vertices[i].x, -40 + mesh.texCoords[i].x * CGameMap::kTargetWidth, 0.01);
        EXPECT_NEAR(mesh.vertices[i].y, 230 - mesh.texCoords[i].y * CGameMap::kTargetHeight, 0.01);
    }
    stepFrame();
    const std::vector<uint8_t>& broken = gl().framePixels();
    ASSERT_EQ(broken.size(), whole.size());
    // Counts pixels whose red, green and blue differ by at most 3. More than 80 % must match,
    // which shows the pieces are in place, but not all of them, or there would be no cracks.
    size_t same = 0;
    for (size_t i = 0; i < whole.size(); i += 4)
        same += std::abs(int(broken[i]) - int(whole[i])) <= 3 && std::abs(int(broken[i + 1]) - int(whole[i + 1])) <= 3 &&
                        std::abs(int(broken[i + 2]) - int(whole[i + 2])) <= 3
                    ? 1
                    : 0;
    EXPECT_GT(same, whole.size() / 4 * 8 / 10);
    EXPECT_LT(same, whole.size() / 4) << "cracks show";
}

TEST_F(GameMapPictureTest, TheOverlayColoursBlockedTilesOverThePicture)
{
    link(5, 3, CGameMap::kKindPieces);
    MapBlockData field = openField(48, 32);
    field.grid[0] = 1;       // tile (0, 0)
    field.grid[2] = 105;     // tile (2, 0): dynamic block 5
    writeBlockFile(5, field);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r)
            writePiece(3, c, r, pieceColour(c, r));
    ASSERT_TRUE(map().loadMap(5, false, 0, 0));
    map().activeToolUse();
    map().setShowBlock(true);
    map().loadTile(0, 0, false);
    drainLoads();
    // With no offset and window (0, 0), a screen pixel is the map pixel of the same coordinates.
    map().setMapPos(0, 0);
    map().update();
    stepFrame();
    const engine::Color4B ground = pieceColour(0, 0);
    // The expected colour is the overlay drawn with ordinary alpha blending: colour * a + ground *
    // (1 - a), with 0.5 added to round. For the blocked tile, red is 0.2 * 255 * 0.5 = 25.5 plus
    // half the ground's red.
    auto over = [&](float r, float g, float b, float a) {
        return engine::Color4B{uint8_t(r * 255 * a + ground.r * (1 - a) + 0.5f), uint8_t(g * 255 * a + ground.g * (1 - a) + 0.5f),
                               uint8_t(b * 255 * a + ground.b * (1 - a) + 0.5f), 255};
    };
    // At 32 pixels a tile, (16, 16) is the middle of tile (0, 0), (48, 16) lies in tile (1, 0),
    // (66, 2) just inside tile (2, 0) and (16, 48) in tile (0, 1).
    EXPECT_TRUE(rgbNear(pixelAtFrame(16, 16), over(0.2f, 0.4f, 0.8f, 0.5f), 4)) << "blocked";
    EXPECT_TRUE(rgbNear(pixelAtFrame(48, 16), ground)) << "walkable: not coloured";
    EXPECT_TRUE(rgbNear(pixelAtFrame(66, 2), over(0.8f, 0.2f, 1.0f, 0.6f), 4)) << "dynamic block cell";
    EXPECT_TRUE(rgbNear(pixelAtFrame(16, 48), ground));
}
