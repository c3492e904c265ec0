/*
 * Draws a CSimpleLight over a black backdrop and reads single pixels back to see how it colours
 * its picture. SetUp writes a grey picture of 200 x 150, which create loads together with the
 * fragment shader. The tests then set position, radius and ratios, add the light to the scene and
 * step a frame before reading pixels. Unusable files must give a null light.
 */
#include "DisplayFixture.h"

#include "FrameWork/FW_Util/CSimpleLight.h"

#include <gtest/gtest.h>

using engine::Color4B;
using engine::Vec2;
using testsupport::rgbNear;

namespace {

constexpr const char* kLightShader = "assets/shaders/light.fsh";

class CSimpleLightTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        addBackdrop({0, 0, 0, 255});
        writePicture("bg.png", {100, 100, 100, 255}, 200, 150);
    }
};

TEST_F(CSimpleLightTest, BrightAroundTheLightAndDarkAwayFromIt)
{
    CSimpleLight* light = CSimpleLight::create("bg.png", kLightShader, 0, 0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getLightMask()->texSize, Vec2(960, 640));
    EXPECT_EQ(light->getLightMask()->r, 100.0f);
    EXPECT_GE(light->getLightMask()->getLightProgram()->getLocation("c"), 0);
    light->setRadius(30);
    light->setLightPos(50, 50);
    scene()->addChild(light);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        stepFrame();
        // With the default ratios grey 100 saturates to 255 at the light and is halved to 50 at
        // (150, 120), about 122 units away from a light of radius 30.
        EXPECT_TRUE(rgbNear(pixelAtDesign(50.5f, 50.5f), {255, 255, 255, 255}, 3));
        EXPECT_TRUE(rgbNear(pixelAtDesign(150.5f, 120.5f), {50, 50, 50, 255}, 3));
    }
    EXPECT_FALSE(light->getBgSprite()->isVisible());

    // The light moves, and its colours follow the ratios.
    light->setLightPos(150, 120);
    light->setBrightRatio(1, 0, 0, 1);
    light->setDarkRatio(0, 0, 1, 1);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(150.5f, 120.5f), {100, 0, 0, 255}, 3));
    EXPECT_TRUE(rgbNear(pixelAtDesign(20.5f, 20.5f), {0, 0, 100, 255}, 3));
}

TEST_F(CSimpleLightTest, TheBackgroundSitsAtItsPosition)
{
    writePicture("small.png", {100, 100, 100, 255}, 20, 20);
    CSimpleLight* light = CSimpleLight::create("small.png", kLightShader, 60, 40);
    ASSERT_NE(light, nullptr);
    // Equal ratios keep the grey at 100 with or without light, so the pixels show just where the
    // picture lies: from (60, 40), its lower-left corner, to (80, 60).
    light->setBrightRatio(1, 1, 1, 1);
    light->setDarkRatio(1, 1, 1, 1);
    scene()->addChild(light);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(70.5f, 50.5f), {100, 100, 100, 255}, 3));
    EXPECT_TRUE(rgbNear(pixelAtDesign(50.5f, 50.5f), {0, 0, 0, 255}, 3));
}

TEST_F(CSimpleLightTest, AMissingPictureOrShaderGivesNoLight)
{
    engine::LogCapture log;
    EXPECT_EQ(CSimpleLight::create("none.png", kLightShader, 0, 0), nullptr);
    EXPECT_EQ(CSimpleLight::create("bg.png", "assets/shaders/none.fsh", 0, 0), nullptr);
    EXPECT_TRUE(log.contains("assets/shaders/none.fsh"));
    // This file is found but does not compile, a different failure from the missing one above.
    dir.write("broken.fsh", "void main() { nope }");
    EXPECT_EQ(CSimpleLight::create("bg.png", "broken.fsh", 0, 0), nullptr);
    EXPECT_TRUE(log.contains("cannot compile the fragment shader"));
}

} // namespace
