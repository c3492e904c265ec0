/*
 * Draws sprites and compares the resulting pixels with values worked out by hand, covering
 * placement, flips, texture regions, rotated and trimmed frames, z order, tint and blending.
 * Textures are generated in memory with y counted from the top, while design coordinates have y
 * going up. A typical case creates a sprite, configures it, adds it to the scene, steps a frame,
 * probes pixels and removes the sprite again, so cases do not draw over each other. The quadrant
 * texture and expectQuadrants() work as a pair: a 20 x 20 picture at scale 2 fills exactly the
 * area that is probed.
 */
#include "engine/director/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using engine::Color4B;
using engine::Rect;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Texture2D;
using engine::Vec2;
using testsupport::rgbNear;
using testsupport::makeSolidTexture;
using testsupport::makeTexture;

namespace {

using namespace testsupport::colors;

constexpr Color4B kClear{0, 0, 0, 0};

// 20 x 20: red top-left, green top-right, blue bottom-left, white bottom-right.
Texture2D* quadrantTexture()
{
    // The callback receives texel coordinates with row 0 at the top, so y < 10 is the upper half
    // of the picture.
    return makeTexture(20, 20, [](int x, int y) {
        if (y < 10)
            return x < 10 ? kRed : kGreen;
        return x < 10 ? kBlue : kWhite;
    });
}

// Named by where a colour appears on screen, not by where it sits in the texture.
struct Quadrants {
    Color4B topLeft, topRight, bottomLeft, bottomRight;
};

class SpriteTest : public testsupport::GLTest {
protected:
    // The colours at the centres of the four quadrants of a 40 x 40 area centred on (100, 75).
    Quadrants quadrantsAround100x75() const
    {
        // The probes lie 10 away from (100, 75) on each axis. The top ones use y 85 because design
        // y goes up. The order must follow the fields of Quadrants, which are filled by position.
        return {pixelAtDesign(90, 85), pixelAtDesign(110, 85), pixelAtDesign(90, 65), pixelAtDesign(110, 65)};
    }
    void expectQuadrants(const Quadrants& expected) const
    {
        const Quadrants actual = quadrantsAround100x75();
        // Non-fatal checks, so one wrong quadrant does not hide the others, and the pattern of
        // failures shows whether the picture was flipped or turned.
        EXPECT_TRUE(rgbNear(actual.topLeft, expected.topLeft)) << "top left";
        EXPECT_TRUE(rgbNear(actual.topRight, expected.topRight)) << "top right";
        EXPECT_TRUE(rgbNear(actual.bottomLeft, expected.bottomLeft)) << "bottom left";
        EXPECT_TRUE(rgbNear(actual.bottomRight, expected.bottomRight)) << "bottom right";
    }
};

} // namespace

TEST_F(SpriteTest, SpriteCoversItsContentAroundTheAnchorAtItsPosition)
{
    struct Case {
        Vec2 anchor;
        Vec2 inside, outside;
    };
    // A 20 x 20 sprite at (50, 60).
    const Case cases[] = {
        {{0.5f, 0.5f}, {41, 51}, {39, 51}},
        {{0, 0}, {69, 79}, {71, 79}},
        {{1, 1}, {31, 41}, {31, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor.x << ", " << c.anchor.y);
        Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(20, 20, kRed));
        ASSERT_NE(sprite, nullptr);
        sprite->setAnchorPoint(c.anchor);
        sprite->setPosition(50, 60);
        scene()->addChild(sprite);
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(c.inside.x, c.inside.y), kRed));
        EXPECT_TRUE(rgbNear(pixelAtDesign(c.outside.x, c.outside.y), kBlack));
        sprite->removeFromParent();
    }
}

TEST_F(SpriteTest, PictureShowsUprightAndFlipsAndTurnsClockwise)
{
    struct Case {
        const char* name;
        bool flipX, flipY;
        float rotation;
        Quadrants expected;
    };
    // In the quarter turn, blue moves from bottom left to top left and red from top left to top
    // right. A counterclockwise turn would put green at the top left instead.
    const Case cases[] = {
        {"upright", false, false, 0, {kRed, kGreen, kBlue, kWhite}},
        {"flipped x", true, false, 0, {kGreen, kRed, kWhite, kBlue}},
        {"flipped y", false, true, 0, {kBlue, kWhite, kRed, kGreen}},
        {"quarter turn clockwise", false, false, 90, {kBlue, kRed, kWhite, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(quadrantTexture());
        sprite->setPosition(100, 75);
        // Doubles 20 x 20 to the 40 x 40 area whose quadrant centres are probed.
        sprite->setScale(2);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setRotation(c.rotation);
        scene()->addChild(sprite);
        stepFrame();
        expectQuadrants(c.expected);
        sprite->removeFromParent();
    }
}

TEST_F(SpriteTest, TextureRectShowsOnlyThatRegion)
{
    // The rectangle counts from the texture's top-left corner, so x 10, y 0 selects the green
    // quadrant. The content size becomes that of the region, not of the texture.
    Sprite* sprite = Sprite::createWithTexture(quadrantTexture(), Rect(10, 0, 10, 10));
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{10, 10}));
    sprite->setPosition(100, 75);
    // Brings the 10 x 10 region up to the probed 40 x 40 area.
    sprite->setScale(4);
    scene()->addChild(sprite);
    stepFrame();
    expectQuadrants({kGreen, kGreen, kGreen, kGreen});

    // Moves to the blue quadrant of the same size, so position and scale still fit and only the
    // sampled region changes.
    sprite->setTextureRect(Rect(0, 10, 10, 10));
    stepFrame();
    expectQuadrants({kBlue, kBlue, kBlue, kBlue});
}

TEST_F(SpriteTest, RotatedFrameShowsThePictureUpright)
{
    // A 20 x 10 picture (quadrants of 10 x 5) stored a quarter turn clockwise at (4, 2) of a sheet.
    const auto picture = [](int x, int y) {
        if (y < 5)
            return x < 10 ? kRed : kGreen;
        return x < 10 ? kBlue : kWhite;
    };
    Texture2D* sheet = makeTexture(32, 32, [&](int x, int y) {
        const int rx = x - 4, ry = y - 2;  // inside the stored 10 x 20 region
        if (rx < 0 || ry < 0 || rx >= 10 || ry >= 20)
            return kClear;
        // Clockwise: picture (px, py) is stored at (9 - py, px).
        return picture(ry, 9 - rx);
    });
    // The rectangle keeps the upright size of 20 x 10, although the region occupies 10 x 20 texels
    // of the sheet. The flag set to true is what tells the frame that the two sides are swapped.
    SpriteFrame* frame = SpriteFrame::createWithTexture(sheet, Rect(4, 2, 20, 10), true, Vec2::ZERO, {20, 10});
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{20, 10}));
    sprite->setPosition(100, 75);
    sprite->setScale(2);  // 40 x 20 over x 80..120, y 65..85
    scene()->addChild(sprite);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(90, 80), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(110, 80), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtDesign(90, 70), kBlue));
    EXPECT_TRUE(rgbNear(pixelAtDesign(110, 70), kWhite));

    // The flip has to act on the upright picture, so left and right change places. Flipping along
    // the sheet's own x axis would swap top and bottom and show blue at (90, 80).
    sprite->setFlippedX(true);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(90, 80), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtDesign(110, 70), kBlue));
}

TEST_F(SpriteTest, TrimmedFrameIsPlacedExactlyLikeTheUntrimmedPicture)
{
    // The original 40 x 40 picture has a 10 x 6 patch (red over blue) with its top-left corner at
    // (25, 22) counted from the top-left; the trimmed frame stores only the patch.
    const auto patch = [](int, int y) { return y < 3 ? kRed : kBlue; };
    // Held across frames (the autorelease pool drains every frame).
    const engine::RefPtr<Texture2D> untrimmed = makeTexture(40, 40, [&](int x, int y) {
        const bool inside = x >= 25 && x < 35 && y >= 22 && y < 28;
        return inside ? patch(x - 25, y - 22) : kClear;
    });
    // Centre of the patch relative to the picture's centre, y up: (30 - 20, 20 - 25).
    const engine::RefPtr<SpriteFrame> frame =
        SpriteFrame::createWithTexture(makeTexture(10, 6, patch), Rect(0, 0, 10, 6), false, Vec2(10, -5), {40, 40});

    struct Case {
        const char* name;
        bool flipX, flipY;
    };
    for (const Case c : {Case{"plain", false, false}, Case{"flipped x", true, false}, Case{"flipped y", false, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> frames;
        // The order fixes the indices used below: frames[0] holds the untrimmed picture and
        // frames[1] the trimmed one.
        for (const bool trimmedFrame : {false, true}) {
            Sprite* sprite = trimmedFrame ? Sprite::createWithSpriteFrame(frame.get())
                                          : Sprite::createWithTexture(untrimmed.get());
            sprite->setPosition(100, 75);
            // An off-centre anchor shows which size it is measured against. Taken from the 10 x 6
            // patch instead of the original 40 x 40, it would shift the trimmed sprite.
            sprite->setAnchorPoint({0.25f, 0.75f});
            sprite->setScale(2);
            // A flip must also mirror the patch's offset: flipped in x, its centre moves from 10
            // right of the picture's centre to 10 left of it.
            sprite->setFlippedX(c.flipX);
            sprite->setFlippedY(c.flipY);
            scene()->addChild(sprite);
            stepFrame();
            frames.push_back(gl().framePixels());
            sprite->removeFromParent();
        }
        // Whole frames are compared, so a shift of a single pixel anywhere is noticed.
        EXPECT_TRUE(frames[0] == frames[1]) << "the trimmed frame is drawn elsewhere";
        EXPECT_NE(frames[0], std::vector<uint8_t>(frames[0].size(), 0)) << "nothing drawn";
    }
}

TEST_F(SpriteTest, HigherZDrawsOnTopAndEqualZKeepsInsertionOrder)
{
    // Three overlapping squares: red and green at z 1 (red added first), blue at z 0 added last.
    const auto square = [&](Color4B color, float x, int z) {
        Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(30, 30, color));
        sprite->setPosition(x, 75);
        scene()->addChild(sprite, z);
    };
    // The squares are 30 wide and cover x 75..105, 85..115 and 95..125. That leaves red alone at
    // 80 and blue alone at 120, with all of them at 100 and green over blue at 110.
    square(kRed, 90, 1);
    square(kGreen, 100, 1);
    square(kBlue, 110, 0);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), kGreen));  // all three overlap
    EXPECT_TRUE(rgbNear(pixelAtDesign(110, 75), kGreen));  // over the later but lower blue
    EXPECT_TRUE(rgbNear(pixelAtDesign(80, 75), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(120, 75), kBlue));
}

TEST_F(SpriteTest, OpacityAndColourTintBothAlphaKinds)
{
    struct Case {
        const char* name;
        bool premultiplied;
        uint8_t opacity;
        engine::Color3B color;
        Color4B expected;  // over black
    };
    // Opacity scales white over black to the opacity value itself, 128 or 64. For premultiplied
    // textures the colour has to be multiplied by the opacity too: the last row expects 255 * 64 /
    // 255 = 64 in red and blue, and without that step they would stay at 255.
    const Case cases[] = {
        {"straight, half opacity", false, 128, engine::Color3B::WHITE, {128, 128, 128, 255}},
        {"premultiplied, half opacity", true, 128, engine::Color3B::WHITE, {128, 128, 128, 255}},
        {"straight, tinted", false, 255, {255, 128, 0}, {255, 128, 0, 255}},
        {"premultiplied, tinted and faded", true, 64, {255, 0, 255}, {64, 0, 64, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opaque white has the same bytes in both alpha kinds, so only the flag decides how tint
        // and opacity are applied.
        Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(20, 20, kWhite, c.premultiplied));
        sprite->setPosition(100, 75);
        sprite->setOpacity(c.opacity);
        sprite->setColor(c.color);
        scene()->addChild(sprite);
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), c.expected));
        sprite->removeFromParent();
    }
}

TEST_F(SpriteTest, BlendFunctionsFollowTheTexturesAlphaKindUnlessSet)
{
    struct Case {
        const char* name;
        Color4B texel;
        bool premultiplied;
        std::function<void(Sprite*)> adjust;
        engine::BlendFunc expectedBlend;
        Color4B expected;  // over white
    };
    // Half-transparent red over white keeps red at 255 and leaves 255 * 127 / 255 = 127 in green
    // and blue. The premultiplied row stores red as 128 and reaches the same result by adding: 128
    // + 127 = 255. Multiplying white by red leaves red.
    const Case cases[] = {
        {"straight alpha", {255, 0, 0, 128}, false, {}, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED,
         {255, 127, 127, 255}},
        {"premultiplied alpha", {128, 0, 0, 128}, true, {}, engine::BlendFunc::ALPHA_PREMULTIPLIED,
         {255, 127, 127, 255}},
        {"multiplying", {255, 0, 0, 255}, false,
         [](Sprite* s) { s->setBlendFunc({GL_ZERO, GL_SRC_COLOR}); }, {GL_ZERO, GL_SRC_COLOR}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* background = engine::LayerColor::create(kWhite);
        // Added first with the same z as the sprite, so it lies beneath and supplies the white
        // destination for the blend.
        scene()->addChild(background);
        Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(20, 20, c.texel, c.premultiplied));
        // The first two rows leave this function empty, and calling an empty std::function throws.
        if (c.adjust)
            c.adjust(sprite);
        sprite->setPosition(100, 75);
        scene()->addChild(sprite);
        // Read before a frame is drawn, so the blend function must already be settled by the
        // texture or the setter.
        EXPECT_EQ(sprite->getBlendFunc(), c.expectedBlend);
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), c.expected));
        // Removes the background along with the sprite, as the next case adds both again.
        scene()->removeAllChildren();
    }
}

TEST_F(SpriteTest, SetBlendFuncSurvivesATextureChange)
{
    Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(4, 4, kRed, true));
    sprite->setBlendFunc(engine::BlendFunc::ADDITIVE);
    // The new texture has the other alpha kind, which would normally pick a different blend
    // function. One that was set explicitly must win over that choice.
    sprite->setTexture(makeSolidTexture(4, 4, kRed, false));
    EXPECT_EQ(sprite->getBlendFunc(), engine::BlendFunc::ADDITIVE);
}

TEST_F(SpriteTest, CascadingOpacityAndColourReachTheDrawnChild)
{
    Sprite* parent = Sprite::createWithTexture(makeSolidTexture(10, 10, kWhite));
    parent->setPosition(40, 40);
    // Both cascades are switched on before the parent's opacity and colour are set, and the
    // child's own values are never touched.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    Sprite* child = Sprite::createWithTexture(makeSolidTexture(20, 20, kWhite));
    child->setPosition(60, 40);  // away from the parent's own square
    parent->addChild(child);
    scene()->addChild(parent);
    parent->setOpacity(128);
    parent->setColor({255, 0, 255});
    stepFrame();
    // The parent's lower-left corner is at 40 - 5 = 35, and the child's position counts from
    // there, so its centre is at (95, 75). The probe at (90, 70) is inside the child and far from
    // the parent's square at 35..45. White becomes magenta at half strength.
    EXPECT_TRUE(rgbNear(pixelAtDesign(35 + 60 - 5, 35 + 40 - 5), {128, 0, 128, 255}));
    // Turning the opacity cascade off must give the child its full opacity back at the next frame,
    // with no further setter call. The colour cascade stays on, so it is still magenta.
    parent->setCascadeOpacityEnabled(false);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(35 + 60 - 5, 35 + 40 - 5), {255, 0, 255, 255}));
}

TEST_F(SpriteTest, EmptySpriteDrawsNothingAndNullTexturesAreRefused)
{
    // A sprite without a texture is a valid node that can join the scene, whereas the factories
    // given a null texture or frame return null.
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    empty->setPosition(100, 75);
    scene()->addChild(empty);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), kBlack));
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, SpriteFrameRoundTrip)
{
    Texture2D* sheet = quadrantTexture();
    SpriteFrame* frame = SpriteFrame::createWithTexture(sheet, Rect(2, 3, 8, 6), false, Vec2(1, -1), {12, 10});
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // Compared field by field with the source frame, so the check holds whether or not the sprite
    // hands back the same object.
    SpriteFrame* described = sprite->getSpriteFrame();
    EXPECT_EQ(described->getRect(), frame->getRect());
    EXPECT_EQ(described->getOffset(), frame->getOffset());
    EXPECT_EQ(described->getOriginalSize(), frame->getOriginalSize());
    // The lower-left corner of the trimmed picture within its original box: half the trimmed-away
    // size plus the offset. That is (12 - 8) / 2 + 1 = 3 across and (10 - 6) / 2 - 1 = 1 up.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(2 + 1, 2 - 1));
}
