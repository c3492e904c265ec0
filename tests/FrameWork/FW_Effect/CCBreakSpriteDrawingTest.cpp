/*
 * Renders a broken picture over a plain backdrop and judges the result by its pixels. Each test
 * breaks the sprite at its centre, steps a frame so that the change is drawn, and then walks the
 * pixels, using the distance to the nearest crack to tell crack pixels from picture pixels. The
 * last two tests follow the fall, one by its final image and one by the state of the pieces.
 */
#include "BreakFixture.h"

#include "engine/scene/LayerColor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using engine::Color4B;
using se::CCBreakSprite;
using testsupport::rgbNear;
using namespace testsupport::colors;

// This has the same value as blue at half brightness, so the test for dimmed cracks has to leave
// it out explicitly.
constexpr Color4B kBackdrop{0, 0, 128, 255};

// A 100 x 150 picture of four coloured quarters, as tall as the 200 x 150 view (no scaling),
// standing in its middle: x 50 .. 150.
class BreakDrawingTest : public BreakFixture {
protected:
    void SetUp() override
    {
        BreakFixture::SetUp();
        scene()->addChild(engine::LayerColor::create(kBackdrop), -10);
        sprite = addSprite(quartersTexture(100, 150), {0.5f, 1}, {100, 150});
    }

    std::vector<Color4B> frame()
    {
        std::vector<Color4B> pixels;
        forEachPixel([&](int, int, engine::Vec2, Color4B c) { pixels.push_back(c); });
        return pixels;
    }

    CCBreakSprite* sprite = nullptr;
};

} // namespace

TEST_F(BreakDrawingTest, TheBrokenPictureMatchesTheWholeOneAwayFromItsCracks)
{
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(75, 110), kRed)) << "whole: an ordinary sprite";
    EXPECT_TRUE(rgbNear(pixelAtDesign(40, 75), kBackdrop));
    const std::vector<Color4B> whole = frame();

    sprite->doBreak({100, 75});
    stepFrame();
    size_t same = 0, differing = 0, farFromCracks = 0;
    size_t i = 0;
    forEachPixel([&](int x, int y, engine::Vec2 centre, Color4B c) {
        // The index moves on for every pixel, before the early return, because whole was filled in
        // the same walking order. Skipping one would compare different pixels from there on.
        if (rgbNear(c, whole[i++], 3)) {
            ++same;
            return;
        }
        ++differing;
        if (distanceToCrack(*sprite, centre) > 2.5f) {
            ++farFromCracks;
            ADD_FAILURE() << "pixel " << x << "," << y << " differs away from the cracks";
        }
    });
    EXPECT_EQ(farFromCracks, 0u);
    EXPECT_GT(differing, 100u) << "the cracks show";
    EXPECT_GT(same, differing * 2);
}

TEST_F(BreakDrawingTest, CracksFacingAwayFromTheLightsDrawAtHalfBrightness)
{
    sprite->doBreak({100, 75});
    stepFrame();
    size_t halfBright = 0;
    forEachPixel([&](int, int, engine::Vec2 centre, Color4B c) {
        const bool half = rgbNear(c, {128, 0, 0, 255}, 3) || rgbNear(c, {0, 128, 0, 255}, 3) ||
                          rgbNear(c, {0, 0, 128, 255}, 3) || rgbNear(c, {128, 128, 128, 255}, 3);
        // Half-bright blue cannot be told from the backdrop and is not counted; the other three
        // colours have to supply the crack pixels.
        if (!half || c == kBackdrop || centre.x < 50 || centre.x > 150)
            return;
        ++halfBright;
        EXPECT_LT(distanceToCrack(*sprite, centre), 2.5f) << centre.x << "," << centre.y;
    });
    EXPECT_GT(halfBright, 50u);
}

TEST_F(BreakDrawingTest, MeshPartsOutsideThePictureDrawNothing)
{
    sprite->doBreak({100, 75});
    stepFrame();
    forEachPixel([&](int x, int y, engine::Vec2 centre, Color4B c) {
        // One unit of margin on each side of 50 .. 150 leaves out pixels on the picture's border.
        if (centre.x < 49 || centre.x > 151) {
            ASSERT_TRUE(rgbNear(c, kBackdrop)) << x << "," << y;
        }
    });
}

TEST_F(BreakDrawingTest, TheMeshStaysInTheWorldWhenTheSpriteMoves)
{
    sprite->doBreak({100, 75});
    stepFrame();
    const std::vector<Color4B> broken = frame();
    sprite->setPosition(20, 30);
    stepFrame();
    EXPECT_EQ(frame(), broken);
}

TEST_F(BreakDrawingTest, AfterTheFallThePictureIsGone)
{
    sprite->doBreak({100, 75});
    sprite->doFalloff(0.5f, 3);
    // 30 steps of 0.1 s cover the whole 3 s of the fall.
    for (int i = 0; i < 30; ++i)
        stepFrame(0.1f);
    EXPECT_EQ(sprite->getState(), CCBreakSprite::kStateFalling);
    forEachPixel([&](int x, int y, engine::Vec2, Color4B c) { ASSERT_TRUE(rgbNear(c, kBackdrop)) << x << "," << y; });
}

TEST_F(BreakDrawingTest, EarlyInTheFallOnlyThePiecesPastTheirDelayHaveMoved)
{
    sprite->doBreak({100, 75});
    sprite->doFalloff(0.5f, 3);
    stepFrame(0.4f);
    size_t moved = 0, still = 0;
    // A piece still waiting keeps a fall speed of 0, and gravity makes it negative from its first
    // move on.
    for (const auto& t : sprite->getTris())
        (t.fallSpeed < 0 ? moved : still) += 1;
    EXPECT_GT(moved, 0u);
    EXPECT_GT(still, 0u);
    for (const auto& t : sprite->getTris())
        EXPECT_EQ(t.fallSpeed < 0, t.delay < 0.4f);
}
