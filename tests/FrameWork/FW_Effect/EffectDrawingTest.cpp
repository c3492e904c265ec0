/*
 * Draws one generated effect over a plain backdrop and reads pixels back to check mirroring,
 * blending, tinting and hue shift. SetUp installs the art and its info entry; each test then
 * starts effect 8 at (100, 75), changes it through the manager by its returned id, and steps a
 * frame before sampling, since pixels show the last frame drawn.
 */
#include "EffectFixture.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "engine/scene/LayerColor.h"

namespace {

using engine::Color4B;
using testsupport::rgbNear;

// Blue is absent from the art, so it tells backdrop from effect and shows up in additive sums.
constexpr Color4B kBackdrop{0, 0, 128, 255};

// Frames whose left half is red and right half green, so a mirrored frame shows green on the left.
effectgen::Sheet halvesSheet(int effectId, int resDir)
{
    return effectgen::drawSheet(effectgen::effectName(effectId, resDir), 1, 16, 16, [](int, int x, int) {
        return x < 8 ? effectgen::Rgba{255, 0, 0, 255} : effectgen::Rgba{0, 255, 0, 255};
    });
}

class EffectDrawingTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The low z order keeps the backdrop behind the effects.
        scene()->addChild(engine::LayerColor::create(kBackdrop), -10);
        installSheets({halvesSheet(8, 6)});
        // (8, 8) is the middle of the 16 x 16 frame, so mirroring leaves the covered area
        // unchanged.
        mgr().SetEffInfo(8, 8, 8, 10);
        // Needed because a scale left at 0 draws at 80 percent, shrinking the frame to 12.8 units.
        mgr().SetEffInfoScale(8, 100);
    }

    // The frame spans map x 92..108 and y 67..83 around (100, 75); the view is 150 units high.
    Color4B leftHalf() const { return pixelAtDesign(95.5f, 75.5f); }
    Color4B rightHalf() const { return pixelAtDesign(104.5f, 75.5f); }
};

TEST_F(EffectDrawingTest, FacingLeftDrawsTheRightFacingArtMirroredOnItsRegistrationPoint)
{
    const int64_t right = mgr().StartSimpleEff(8, 100, 75, 0, 6, true);
    step();
    EXPECT_TRUE(rgbNear(leftHalf(), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(rightHalf(), {0, 255, 0, 255}));

    mgr().SetEffectDir(right, 4);
    step();
    EXPECT_TRUE(rgbNear(leftHalf(), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbNear(rightHalf(), {255, 0, 0, 255}));
    // These points lie just outside 92..108. Mirroring about an edge instead of the registration
    // point would cover one of them.
    EXPECT_TRUE(rgbNear(pixelAtDesign(89.5f, 75.5f), kBackdrop));
    EXPECT_TRUE(rgbNear(pixelAtDesign(110.5f, 75.5f), kBackdrop));
}

TEST_F(EffectDrawingTest, AdditiveBlendingAddsTheMirroredArtToWhatIsBehind)
{
    const int64_t id = mgr().StartSimpleEff(8, 100, 75, 0, 4, true);
    mgr().SetEffectBlendMode(id, 1);
    step();
    // Green (0, 255, 0) plus backdrop (0, 0, 128) gives (0, 255, 128); direction 4 puts green on
    // the left.
    EXPECT_TRUE(rgbNear(leftHalf(), {0, 255, 128, 255}));
    EXPECT_TRUE(rgbNear(rightHalf(), {255, 0, 128, 255}));

    mgr().SetEffectBlendMode(id, 0);
    step();
    EXPECT_TRUE(rgbNear(leftHalf(), {0, 255, 0, 255}));
}

TEST_F(EffectDrawingTest, ColourTintsTheArt)
{
    const int64_t id = mgr().StartSimpleEff(8, 100, 75, 0, 6, true);
    mgr().SetEffectColor(id, 128, 255, 255);
    step();
    // Each channel is multiplied: red 255 * 128 / 255 = 128.
    EXPECT_TRUE(rgbNear(leftHalf(), {128, 0, 0, 255}));
    mgr().ResetEffectColor(id);
    step();
    EXPECT_TRUE(rgbNear(leftHalf(), {255, 0, 0, 255}));
}

TEST_F(EffectDrawingTest, HueShiftRecoloursTheArtUntilReset)
{
    const int64_t id = mgr().StartSimpleEff(8, 100, 75, 0, 6, true);
    mgr().SetEffectHSLColor(id, 120, 0, 0);
    step();
    // Turning the hue by 120 degrees takes red to green and green to blue; the tolerance of 8
    // allows for rounding in the conversion.
    EXPECT_TRUE(rgbNear(leftHalf(), {0, 255, 0, 255}, 8));
    EXPECT_TRUE(rgbNear(rightHalf(), {0, 0, 255, 255}, 8));
    mgr().ResetEffectHSLColor(id);
    step();
    EXPECT_TRUE(rgbNear(leftHalf(), {255, 0, 0, 255}));
}

TEST_F(EffectDrawingTest, AnEndedEffectIsNoLongerDrawn)
{
    const int64_t id = mgr().StartSimpleEff(8, 100, 75, 0, 6, true);
    step();
    mgr().EndSimpleEff(id);
    step();
    EXPECT_TRUE(rgbNear(leftHalf(), kBackdrop));
}

} // namespace
