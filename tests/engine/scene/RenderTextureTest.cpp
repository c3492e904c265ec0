/*
 * Checks drawing into an off-screen texture, reading it back, showing it through a sprite and
 * saving it. The usual path is beginWithClear(), visit() on the nodes to draw, then end(), after
 * which readPixels(), saveToFile() or a sprite can use the content. Node coordinates start at the
 * lower left while the bytes read back start with the top row, so the expected positions are often
 * turned over between the two. Other tests run the same sequence inside a scene frame or inside
 * another target.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::Color4B;
using engine::LayerColor;
using engine::RefPtr;
using engine::RenderTexture;
using engine::Sprite;
using testsupport::colorNear;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// Reads one RGBA pixel from tightly packed rows. For width 64, pixel (15, 24) starts at byte (24 *
// 64 + 15) * 4 = 6204. Nothing is range checked, so x and yFromTop must lie inside the picture.
Color4B pixelOf(const std::vector<uint8_t>& rgba, int width, int x, int yFromTop)
{
    const uint8_t* p = rgba.data() + (size_t(yFromTop) * size_t(width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A node that draws a red square into its render texture while it is visited, as nodes that
// compose pictures do inside a frame.
struct ComposingNode : engine::Node {
    // Has to be set before the first frame, because draw() uses it without a check.
    RefPtr<RenderTexture> target;
    // Belongs to no parent, so this reference is what keeps it alive between frames.
    RefPtr<LayerColor> square = LayerColor::create(kRed, 8, 8);
    void draw(engine::Renderer*, const engine::Mat4&, uint32_t) override
    {
        // Clears to opaque blue, so the area the red square leaves uncovered can be told from the
        // scene's black.
        target->beginWithClear(0, 0, 1, 1);
        square->visit();
        target->end();
    }
};

} // namespace

class RenderTextureTest : public testsupport::GLTest {};

TEST_F(RenderTextureTest, DrawnContentReadsBackTopRowFirstInTextureUnits)
{
    RenderTexture* target = RenderTexture::create(64, 32);
    ASSERT_NE(target, nullptr);
    LayerColor* square = LayerColor::create(kRed, 16, 8);  // lower-left corner of the texture
    target->beginWithClear(0, 0, 0, 1);
    square->visit();
    target->end();
    const auto pixels = target->readPixels();
    ASSERT_EQ(pixels.size(), 64u * 32 * 4);
    // The square fills columns 0..15 and, counted from the top, rows 24..31. The first two probes
    // are opposite corners inside it, and the other two lie one pixel past its right and top
    // edges, so an error of one pixel or an upside-down result fails.
    EXPECT_TRUE(colorNear(pixelOf(pixels, 64, 0, 31), kRed));
    EXPECT_TRUE(colorNear(pixelOf(pixels, 64, 15, 24), kRed));
    EXPECT_TRUE(colorNear(pixelOf(pixels, 64, 16, 31), kBlack));
    EXPECT_TRUE(colorNear(pixelOf(pixels, 64, 0, 23), kBlack));
}

TEST_F(RenderTextureTest, NewTextureIsTransparentAndClearFillsIt)
{
    RenderTexture* target = RenderTexture::create(8, 8);
    EXPECT_TRUE(colorNear(pixelOf(target->readPixels(), 8, 3, 3), {0, 0, 0, 0}));
    // Works on its own, without begin and end around it.
    target->clear(0, 1, 0, 1);
    EXPECT_TRUE(colorNear(pixelOf(target->readPixels(), 8, 3, 3), kGreen));
}

TEST_F(RenderTextureTest, ItsSpriteShowsTheContentUpright)
{
    RenderTexture* target = RenderTexture::create(40, 20);
    LayerColor* top = LayerColor::create(kGreen, 40, 10);
    // Green fills the upper half, y 10..20, over a red clear, so turning the picture over would
    // swap the colours.
    top->setPosition(0, 10);
    target->beginWithClear(1, 0, 0, 1);
    top->visit();
    target->end();

    target->setPosition(100, 75);  // the sprite is centred on it: x 80..120, y 65..85
    scene()->addChild(target);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 80), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 70), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 90), kBlack));

    // The same texture through a sprite of one's own shows upside down unless flipped.
    Sprite* copy = Sprite::createWithTexture(target->getTexture());
    // Covers y 20..40, clear of the first picture, which stays in the scene. Green must again be
    // in the upper half.
    copy->setPosition(100, 30);
    copy->setFlippedY(true);
    scene()->addChild(copy);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 35), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 25), kRed));
}

TEST_F(RenderTextureTest, DrawingInsideAFrameHappensInOrderBeforeLaterUsersOfTheTexture)
{
    RenderTexture* target = RenderTexture::create(16, 16);
    auto* composer = new ComposingNode();
    composer->target = target;
    // Added before the sprite that shows the texture, with the same z, so it is visited first and
    // the texture is filled before it is sampled.
    scene()->addChild(composer);
    composer->release();
    Sprite* shown = Sprite::createWithTexture(target->getTexture());
    shown->setFlippedY(true);
    shown->setAnchorPoint({0, 0});
    shown->setPosition(50, 50);
    // The 16 x 16 texture covers 50..82 on both axes and its 8 x 8 square covers 50..66. The probe
    // at (70, 70) reads texture point (10, 10), outside the square.
    shown->setScale(2);
    scene()->addChild(shown);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(52, 52), kRed));     // the square, lower-left
    EXPECT_TRUE(rgbNear(pixelAtDesign(70, 70), {0, 0, 255, 255}));  // the cleared rest
}

TEST_F(RenderTextureTest, NestedTargetsDrawIntoEachOther)
{
    RenderTexture* outer = RenderTexture::create(16, 16);
    RenderTexture* inner = RenderTexture::create(8, 8);
    outer->beginWithClear(0, 0, 0, 1);
    inner->beginWithClear(0, 1, 0, 1);
    // Ending the inner target has to make the outer one current again, since the visit below draws
    // the inner sprite into it.
    inner->end();
    inner->setPosition(8, 8);  // its sprite is centred there: x 4..12
    inner->visit();
    outer->end();
    const auto pixels = outer->readPixels();
    // The inner picture is centred, so this probe gives the same answer whichever row comes first.
    EXPECT_TRUE(colorNear(pixelOf(pixels, 16, 8, 8), kGreen));
    EXPECT_TRUE(colorNear(pixelOf(pixels, 16, 1, 1), kBlack));
}

TEST_F(RenderTextureTest, SavesItsContentAsPNG)
{
    testsupport::TempDir dir;
    RenderTexture* target = RenderTexture::create(12, 6);
    LayerColor* square = LayerColor::create(kRed, 4, 2);
    target->beginWithClear(0, 1, 0, 1);
    square->visit();
    target->end();
    const std::string path = dir.file("target.png").string();
    ASSERT_TRUE(target->saveToFile(path));
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(testsupport::readPNG(path, rgba, width, height));
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 6);
    // PNG is lossless and both buffers start with the top row, so the bytes must match exactly,
    // with no tolerance.
    EXPECT_EQ(rgba, target->readPixels());
    // The square sits at the lower left, so its corner is in row 5 of the file, the last one. The
    // opposite corner shows the green clear.
    EXPECT_TRUE(colorNear(pixelOf(rgba, 12, 0, 5), kRed));
    EXPECT_TRUE(colorNear(pixelOf(rgba, 12, 11, 0), kGreen));
}

TEST_F(RenderTextureTest, MisuseIsLoggedAndRefused)
{
    // Must exist before the calls whose messages it is asked about.
    engine::LogCapture capture;
    // A target without area is refused with null instead of an unusable object.
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    RenderTexture* target = RenderTexture::create(4, 4);
    target->end();
    EXPECT_TRUE(capture.contains("end without begin"));
    testsupport::TempDir dir;
    // The missing folders are not created. The call reports the failure through its result as well
    // as in the log.
    EXPECT_FALSE(target->saveToFile(dir.file("missing/folder/x.png").string()));
    EXPECT_TRUE(capture.contains("cannot open"));
}
