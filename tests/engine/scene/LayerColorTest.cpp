/*
 * Puts colour layers in a rendered scene and checks pixels inside and outside their rectangles,
 * along with the size and opacity they are created with. Changes to a layer are followed by a new
 * frame before the pixels are read, and uncovered areas are expected to be black.
 */
#include "engine/scene/LayerColor.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

using engine::Color4B;
using engine::LayerColor;
using testsupport::rgbNear;

namespace {
constexpr Color4B kBlack{0, 0, 0, 255};
}

class LayerColorTest : public testsupport::GLTest {};

TEST_F(LayerColorTest, FillsItsRectangleWithItsColourAndOpacity)
{
    LayerColor* layer = LayerColor::create({0, 0, 255, 255}, 50, 40);
    ASSERT_NE(layer, nullptr);
    layer->setPosition(10, 20);
    scene()->addChild(layer);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(10, 20), {0, 0, 255, 255}));
    // The layer spans x 10 to 60 and y 20 to 60, so 59 is the last covered pixel and 60 the first
    // free one.
    EXPECT_TRUE(rgbNear(pixelAtDesign(59, 59), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(60, 30), kBlack));
    EXPECT_TRUE(rgbNear(pixelAtDesign(30, 60), kBlack));
    EXPECT_TRUE(rgbNear(pixelAtDesign(9, 30), kBlack));

    layer->setOpacity(128);
    layer->setColor({255, 255, 0});
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(30, 30), {128, 128, 0, 255}));

    layer->setContentSize({100, 40});
    stepFrame();
    // x = 105 lay outside the old right edge at 60 and is inside the new one at 10 + 100 = 110.
    EXPECT_TRUE(rgbNear(pixelAtDesign(105, 30), {128, 128, 0, 255}));
}

TEST_F(LayerColorTest, ColourAlphaBecomesOpacityAndDefaultSizeIsTheVisibleArea)
{
    LayerColor* layer = LayerColor::create({255, 0, 0, 64});
    EXPECT_EQ(layer->getOpacity(), 64);
    EXPECT_EQ(layer->getContentSize(), (engine::Size{200, 150}));
    scene()->addChild(layer);
    stepFrame();
    // Red at opacity 64 over black gives 64; probing two opposite corners shows that the default
    // size fills the view.
    EXPECT_TRUE(rgbNear(pixelAtDesign(0, 0), {64, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(199, 149), {64, 0, 0, 255}));
}

TEST_F(LayerColorTest, CustomBlendFunctionDarkensWhatLiesBeneath)
{
    scene()->addChild(LayerColor::create({200, 100, 50, 255}));
    LayerColor* multiply = LayerColor::create({128, 255, 0, 255}, 100, 150);
    // The result is the colour beneath times the layer's colour: 200 * 128 / 255 is about 100, 100
    // * 255 / 255 stays 100, and 50 * 0 is 0. The layer covers x below 100, so the probe at 150
    // keeps the original colour.
    multiply->setBlendFunc({GL_ZERO, GL_SRC_COLOR});
    scene()->addChild(multiply);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 75), {100, 100, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(150, 75), {200, 100, 50, 255}));
}
