/*
 * Draws shapes through a DrawNode in a rendered scene and compares pixels read back from the frame
 * with the expected colours. A test adds a node to the scene, draws into it and steps a frame
 * before sampling, because the pixels only show what the last frame rendered. The quad count
 * reflects a draw or clear call at once, so it is checked without a frame.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/DrawNode.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using engine::Color4B;
using engine::Color4F;
using engine::DrawNode;
using engine::Vec2;
using testsupport::rgbNear;

namespace {

constexpr Color4F kRed{1, 0, 0, 1};
constexpr Color4F kGreen{0, 1, 0, 1};
constexpr Color4F kBlue{0, 0, 1, 1};
constexpr Color4B kRedPixel{255, 0, 0, 255};
constexpr Color4B kGreenPixel{0, 255, 0, 255};
constexpr Color4B kBluePixel{0, 0, 255, 255};
constexpr Color4B kBlackPixel{0, 0, 0, 255};

class DrawNodeTest : public testsupport::GLTest {
protected:
    DrawNode* addDrawNode()
    {
        // The scene takes the node before a frame is stepped, because the autorelease pool drains
        // every frame and would otherwise drop it.
        DrawNode* node = DrawNode::create();
        scene()->addChild(node);
        return node;
    }
    // The colour at the centre of the design pixel (x, y).
    Color4B at(float x, float y) const { return pixelAtDesign(x + 0.5f, y + 0.5f); }
};

struct Probe {
    // Names a pixel by its lower-left corner; at() adds the half, so {118, 75} is sampled at
    // (118.5, 75.5).
    Vec2 point;
    Color4B expected;
};

struct ShapeCase {
    const char* name;
    std::function<void(DrawNode*)> draw;
    std::vector<Probe> probes;
};

} // namespace

TEST_F(DrawNodeTest, ShapesCoverExactlyTheirArea)
{
    // Probes sit just inside and just outside an edge. For the dot of radius 20 at (100, 75), the
    // sample at 118.5 is 18.5 away and red, while (115.5, 90.5) is about 21.9 away and black,
    // though a square of the same half-width would cover it. For the polygon, the border on the
    // edge x = 50 spans 48 to 52, so 48.5 is blue, 46.5 black and 54.5 green.
    const ShapeCase cases[] = {
        {"dot", [](DrawNode* n) { n->drawDot({100, 75}, 20, kRed); },
         {{{100, 75}, kRedPixel}, {{118, 75}, kRedPixel}, {{100, 56}, kRedPixel}, {{122, 75}, kBlackPixel},
          {{115, 90}, kBlackPixel}}},
        // A band of radius 5 with round ends: the end caps reach 5 past the ends, but not their corners.
        {"segment", [](DrawNode* n) { n->drawSegment({40, 75}, {160, 75}, 5, kGreen); },
         {{{100, 75}, kGreenPixel}, {{100, 78}, kGreenPixel}, {{100, 81}, kBlackPixel}, {{36, 75}, kGreenPixel},
          {{33, 75}, kBlackPixel}, {{36, 79}, kBlackPixel}, {{163, 75}, kGreenPixel}, {{166, 75}, kBlackPixel}}},
        // Lines one unit wide through pixel centres light exactly one row or column.
        {"line", [](DrawNode* n) { n->drawLine({20, 30.5f}, {180, 30.5f}, kBlue); },
         {{{100, 30}, kBluePixel}, {{100, 31}, kBlackPixel}, {{100, 28}, kBlackPixel}}},
        // Fill inside, a border 4 wide centred on the edges.
        {"polygon", [](DrawNode* n) { n->drawPolygon({{50, 40}, {150, 40}, {150, 110}, {50, 110}}, kGreen, 4, kBlue); },
         {{{100, 75}, kGreenPixel}, {{54, 75}, kGreenPixel}, {{50, 75}, kBluePixel}, {{48, 75}, kBluePixel},
          {{46, 75}, kBlackPixel}, {{149, 109}, kBluePixel}, {{151, 111}, kBluePixel}, {{153, 113}, kBlackPixel}}},
        {"triangle", [](DrawNode* n) { n->drawPolygon({{20, 20}, {180, 20}, {100, 130}}, kRed, 0, kBlue); },
         {{{100, 60}, kRedPixel}, {{30, 100}, kBlackPixel}, {{170, 100}, kBlackPixel}}},
        {"solid rect", [](DrawNode* n) { n->drawSolidRect({10, 10}, {60, 40}, kBlue); },
         {{{35, 25}, kBluePixel}, {{9, 25}, kBlackPixel}, {{61, 25}, kBlackPixel}}},
        {"rect outline", [](DrawNode* n) { n->drawRect({10.5f, 10.5f}, {60.5f, 40.5f}, kRed); },
         {{{35, 10}, kRedPixel}, {{60, 25}, kRedPixel}, {{10, 40}, kRedPixel}, {{35, 11}, kBlackPixel},
          {{35, 25}, kBlackPixel}}},
        {"circle outline", [](DrawNode* n) { n->drawCircle({100.5f, 75.5f}, 30, 0, kGreen); },
         {{{130, 75}, kGreenPixel}, {{100, 105}, kGreenPixel}, {{100, 75}, kBlackPixel}, {{133, 75}, kBlackPixel}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = addDrawNode();
        c.draw(node);
        stepFrame();
        for (const Probe& probe : c.probes)
            EXPECT_TRUE(rgbNear(at(probe.point.x, probe.point.y), probe.expected))
                << "at " << probe.point.x << ", " << probe.point.y;
        // Shapes share probe points such as (100, 75), so a node left in the scene would colour
        // the next case's black probes.
        node->removeFromParent();
    }
}

TEST_F(DrawNodeTest, ClearRemovesEverythingDrawn)
{
    DrawNode* node = addDrawNode();
    node->drawDot({100, 75}, 20, kRed);
    node->drawSolidRect({0, 0}, {20, 20}, kGreen);
    stepFrame();
    // Proves the dot was on screen; without it the black checks after the clear could pass on a
    // node that had drawn nothing.
    ASSERT_TRUE(rgbNear(at(100, 75), kRedPixel));

    node->clear();
    EXPECT_EQ(node->getQuadCount(), 0u);
    stepFrame();
    EXPECT_TRUE(rgbNear(at(100, 75), kBlackPixel));
    EXPECT_TRUE(rgbNear(at(10, 10), kBlackPixel));
    // A cleared node can be drawn into again. The new colour shows that the pixel comes from this
    // dot and not from the old red one.
    node->drawDot({100, 75}, 5, kBlue);
    stepFrame();
    EXPECT_TRUE(rgbNear(at(100, 75), kBluePixel));
}

TEST_F(DrawNodeTest, EverythingANodeHoldsIsOneDrawCall)
{
    DrawNode* node = addDrawNode();
    for (int i = 0; i < 20; ++i) {
        node->drawDot({float(10 * i), 20}, 4, kRed);
        node->drawSegment({float(10 * i), 50}, {float(10 * i + 5), 90}, 2, kGreen);
        node->drawPolygon({{float(10 * i), 100}, {float(10 * i + 8), 100}, {float(10 * i + 4), 110}}, kBlue, 1, kRed);
    }
    stepFrame();
    // Sixty shapes of three kinds and three colours go out in a single call. The node is the only
    // thing this test puts in the scene, so the count is exact.
    EXPECT_EQ(engine::Director::getInstance()->getRenderer()->getDrawCallCount(), 1u);
}

TEST_F(DrawNodeTest, TranslucentBordersMeetAtCornersWithoutOverlapping)
{
    DrawNode* node = addDrawNode();
    node->drawPolygon({{40, 30}, {160, 30}, {160, 120}, {40, 120}}, Color4F(0, 0, 0, 0), 6, Color4F(0, 0, 1, 0.5f));
    stepFrame();
    // Half-opaque blue over black gives 0.5 * 255, about 128. Where two border pieces overlapped,
    // the second blend would raise it to about 191, far outside the tolerance of 3.
    const Color4B half{0, 0, 128, 255};
    EXPECT_TRUE(rgbNear(at(100, 30), half, 3)) << "edge";
    // The border is 6 wide, so it reaches 3 to either side of a corner; these points lie 1 or 2
    // units from the corners, on their inner and outer sides.
    for (const Vec2 corner : {Vec2(41, 31), Vec2(158, 118), Vec2(38, 122), Vec2(162, 28)})
        EXPECT_TRUE(rgbNear(at(corner.x, corner.y), half, 3)) << "corner " << corner.x << ", " << corner.y;
    EXPECT_TRUE(rgbNear(at(100, 75), kBlackPixel)) << "no fill";
}

TEST_F(DrawNodeTest, ColoursFollowTheNodesColourAndOpacity)
{
    DrawNode* node = addDrawNode();
    node->drawSolidRect({50, 50}, {150, 100}, Color4F(1, 1, 1, 1));
    node->setColor(engine::Color3B{255, 0, 255});
    node->setOpacity(128);
    stepFrame();
    // White times the node's (255, 0, 255) keeps red and blue, and opacity 128 over black scales
    // both to 128.
    EXPECT_TRUE(rgbNear(at(100, 75), Color4B{128, 0, 128, 255}, 3));
}

TEST_F(DrawNodeTest, APolygonNeedsThreeDistinctPoints)
{
    DrawNode* node = addDrawNode();
    engine::LogCapture logs;
    // Four points but only two distinct ones, (1, 1) and (5, 5). The call adds no quads, not even
    // for the border, and logs the reason.
    node->drawPolygon({{1, 1}, {5, 5}, {5, 5}, {1, 1}}, kRed, 1, kBlue);
    EXPECT_EQ(node->getQuadCount(), 0u);
    EXPECT_TRUE(logs.contains("three distinct points"));
}
