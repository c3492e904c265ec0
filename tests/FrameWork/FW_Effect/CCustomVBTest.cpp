/*
 * Feeds quads, plain lists and broken draw modes to a custom vertex-buffer node, then checks its
 * counters, its pixels and its error log. The drawing tests share one fixture quad and then swap
 * its index list or its draw mode before rendering a frame. A blue layer at z-order -1 lies behind
 * the quad, so a red pixel proves that the quad was drawn there and a blue one that it was not.
 */
#include "FrameWork/FW_Effect/src/seCustomVB.h"
#include "engine/base/Log.h"
#include "engine/scene/LayerColor.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Color4B;
using testsupport::rgbNear;
using namespace testsupport::colors;

class CCustomVBTest : public testsupport::GLTest {
protected:
    // A world-space quad from (40, 30) to (120, 90) over the whole of a red texture.
    se::CCustomVB* addQuad()
    {
        se::CCustomVB* node = se::CCustomVB::create();
        EXPECT_NE(node, nullptr);
        node->submitPos({{40, 30}, {120, 30}, {120, 90}, {40, 90}}, GL_STATIC_DRAW);
        node->submitTexCoord({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, GL_STATIC_DRAW);
        node->submitColor(std::vector<se::Cv4>(4, se::Cv4{1, 1, 1, 1}), GL_STATIC_DRAW);
        // Both triangles share the diagonal from corner 0 to corner 2, so together they fill the
        // rectangle exactly once.
        node->submitIndex(std::vector<se::CIDTriangle>{{0, 1, 2}, {0, 2, 3}}, GL_STATIC_DRAW);
        red = testsupport::makeSolidTexture(4, 4, kRed);
        node->setTextureID(red->getName());
        scene()->addChild(node);
        return node;
    }

    // The node names the texture only: the test keeps it alive.
    engine::RefPtr<engine::Texture2D> red;
};

} // namespace

TEST_F(CCustomVBTest, CountsFollowTheSubmittedLists)
{
    se::CCustomVB* node = se::CCustomVB::create();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->getPositionBuffer(), 0u);
    EXPECT_NE(node->getIndexBuffer(), 0u);
    EXPECT_EQ(node->getDrawMode(), GLenum(GL_TRIANGLES));
    EXPECT_EQ(node->getTextureID(), 0u);
    node->submitPos(std::vector<se::Cv2>(5), GL_STATIC_DRAW);
    node->submitTexCoord(std::vector<se::Cv2>(5), GL_STATIC_DRAW);
    node->submitColor(std::vector<se::Cv4>(5), GL_STATIC_DRAW);
    node->submitIndex(std::vector<se::CIDTriangle>(2), GL_STATIC_DRAW);
    // The vertex getters count floats, not entries: 5 positions of 2 floats give 10, and 5 colours
    // of 4 floats give 20. Two triangles hold 6 indices.
    EXPECT_EQ(node->getPosFloatCount(), 10);
    EXPECT_EQ(node->getTexCoordFloatCount(), 10);
    EXPECT_EQ(node->getColorFloatCount(), 20);
    EXPECT_EQ(node->getIndexCount(), 6);
    node->submitIndex(std::vector<se::CIDLine>(3), GL_STATIC_DRAW);
    EXPECT_EQ(node->getIndexCount(), 6);
    // An empty list is a valid submission and resets the count, so no earlier indices stay in
    // force.
    node->submitIndex(std::vector<se::CIDLine>{}, GL_STATIC_DRAW);
    EXPECT_EQ(node->getIndexCount(), 0);
    const GLuint before = node->getPositionBuffer();
    node->genBuffers();
    EXPECT_EQ(node->getPositionBuffer(), before) << "only missing buffers are made";
}

TEST_F(CCustomVBTest, DrawsInWorldCoordinatesWithTheProjectionAlone)
{
    scene()->addChild(engine::LayerColor::create(kBlue), -1);
    se::CCustomVB* node = addQuad();
    // If the node's own transform were applied, the quad would shrink to x 60..80 and the two red
    // checks near its corners would see blue.
    node->setPosition(50, 50);
    node->setScale(0.25f);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(41, 31), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(119, 89), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 60), kBlue));
    EXPECT_TRUE(rgbNear(pixelAtDesign(80, 95), kBlue));
}

TEST_F(CCustomVBTest, LinesDrawTheEdgesOnly)
{
    scene()->addChild(engine::LayerColor::create(kBlue), -1);
    se::CCustomVB* node = addQuad();
    node->submitIndex(std::vector<se::CIDLine>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}, GL_STATIC_DRAW);
    node->setDrawMode(GL_LINES);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(80, 60), kBlue)) << "inside stays empty";
    bool edge = false;
    // The edge at y = 30 runs exactly between two pixel rows, and either row may receive it, so
    // one red hit is enough.
    for (float y : {29.5f, 30.5f})
        edge = edge || rgbNear(pixelAtDesign(80, y), kRed);
    EXPECT_TRUE(edge) << "the bottom edge is drawn";
}

TEST_F(CCustomVBTest, NothingIsDrawnWithoutIndicesAndGLErrorsAreLogged)
{
    scene()->addChild(engine::LayerColor::create(kBlue), -1);
    se::CCustomVB* node = addQuad();
    node->submitIndex(std::vector<se::CIDTriangle>{}, GL_STATIC_DRAW);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(80, 60), kBlue));

    engine::LogCapture log;
    // Only the lower right half is submitted now. The last check at (110, 40) lies in it, since
    // the diagonal passes x = 110 at y = 82.5.
    node->submitIndex(std::vector<se::CIDTriangle>{{0, 1, 2}}, GL_STATIC_DRAW);
    node->setDrawMode(0x7fff);  // no primitive: the draw call fails
    stepFrame();
    EXPECT_TRUE(log.contains("OpenGL error 0x0500 in FrameWork/FW_Effect/src/seCustomVB onDraw"));
    node->setDrawMode(GL_TRIANGLES);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(110, 40), kRed)) << "drawing goes on";
}
