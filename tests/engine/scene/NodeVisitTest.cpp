/*
 * Checks how a node's transform is built, how it reaches the nodes below it, and how the renderer
 * uses it to cull sprites. The first test compares matrices entry by entry and draws nothing. The
 * others build a small tree under scene(), call stepFrame() and then read pixels or the renderer's
 * counters, so the frame has to come before the checks. Small red squares on a black background
 * act as probes: their colour at a design coordinate tells where a transform put them.
 */
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using engine::Mat4;
using engine::Node;
using engine::Renderer;
using engine::Sprite;
using engine::Vec2;
using testsupport::makeSolidTexture;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

class NodeVisitTest : public testsupport::GLTest {
protected:
    Renderer* renderer() { return engine::Director::getInstance()->getRenderer(); }
    // Places the square's centre at (x, y) in the parent's space, so it covers 5 units to each
    // side: (50, 50) gives 45..55 on both axes. The parent owns the sprite, and the returned
    // pointer is only good while it stays attached.
    Sprite* redSquare(Node* parent, float x, float y)
    {
        Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(10, 10, kRed));
        sprite->setPosition(x, y);
        parent->addChild(sprite);
        return sprite;
    }
};

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// The node's transform as the product of its parts, the way it is defined.
Mat4 composed(Vec2 position, float z, Vec2 anchorInPoints, bool ignoreAnchor, float rotation, float skewX,
              float skewY, float scaleX, float scaleY)
{
    // With the anchor ignored, the position names the lower-left corner instead of the anchor.
    // Adding the anchor here cancels the last translation below, while rotation and scale still
    // pivot on the anchor: (70, -20) with anchor (10, 22.5) gives an origin of (80, 2.5).
    const Vec2 origin = ignoreAnchor ? position + anchorInPoints : position;
    Mat4 skew;
    // Entries run column by column, so m[4] adds y * tan(skewX) to x and m[1] adds x * tan(skewY)
    // to y.
    skew.m[4] = std::tan(radians(skewX));
    skew.m[1] = std::tan(radians(skewY));
    // The factors apply from right to left: anchor to the origin, scale, skew, rotate, then move
    // into place. Another order gives another matrix once the scale is uneven or a skew is set.
    // The rotation is negated because node angles turn clockwise while the matrix turns
    // counterclockwise with y up.
    return Mat4::translation(origin.x, origin.y, z) * Mat4::rotationZ(-radians(rotation)) * skew *
           Mat4::scaling(scaleX, scaleY) * Mat4::translation(-anchorInPoints.x, -anchorInPoints.y);
}

} // namespace

TEST_F(NodeVisitTest, NodeToParentTransformIsTheProductOfTranslationRotationSkewScaleAndAnchor)
{
    struct Case {
        float rotation, skewX, skewY, scaleX, scaleY;
        bool ignoreAnchor;
        float z;
    };
    // The first rows change one part at a time, so a failure points at that part. The last two
    // combine them, with a negative scale, a depth and, in the final row, an ignored anchor, which
    // shows mistakes in the order of the factors.
    const Case cases[] = {
        {0, 0, 0, 1, 1, false, 0},     {30, 0, 0, 1, 1, false, 0},   {0, 25, 0, 1, 1, false, 0},
        {0, 0, -40, 1, 1, false, 0},   {0, 0, 0, -2, 0.5f, false, 0}, {135, 20, 10, 1.5f, -3, false, 2},
        {-70, -15, 35, 0.25f, 4, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " skew " << c.skewX << ", " << c.skewY
                                        << " scale " << c.scaleX << ", " << c.scaleY);
        Node* node = Node::create();
        node->setContentSize({40, 30});
        node->setAnchorPoint({0.25f, 0.75f});
        node->setPosition(70, -20);
        node->setPositionZ(c.z);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        node->setRotation(c.rotation);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        node->setScale(c.scaleX, c.scaleY);
        // The anchor in points is the anchor fraction times the content size: 0.25 * 40 = 10 and
        // 0.75 * 30 = 22.5.
        const Mat4 expected = composed({70, -20}, c.z, {10, 22.5f}, c.ignoreAnchor, c.rotation, c.skewX, c.skewY,
                                       c.scaleX, c.scaleY);
        const Mat4& actual = node->getNodeToParentTransform();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << "entry " << i;
    }
}

TEST_F(NodeVisitTest, MovingAParentMovesWhatItsChildrenAndGrandchildrenDraw)
{
    Node* parent = Node::create();
    scene()->addChild(parent);
    Node* middle = Node::create();
    parent->addChild(middle);
    redSquare(parent, 50, 50);
    redSquare(middle, 50, 100);
    // The first frame draws the tree at its old place, so the later frames test the update of
    // transforms that have already been used.
    stepFrame();
    ASSERT_TRUE(rgbNear(pixelAtDesign(50, 50), kRed));
    ASSERT_TRUE(rgbNear(pixelAtDesign(50, 100), kRed));

    // Only the parent is touched. Its children must pick up the shift themselves: (50, 50) becomes
    // (130, 20) and (50, 100) becomes (130, 70).
    parent->setPosition(80, -30);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 50), kBlack)) << "the child left its old place";
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 20), kRed)) << "the child";
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 100), kBlack)) << "the grandchild left its old place";
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 70), kRed)) << "the grandchild";

    // A frame in which nothing moves draws the same.
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 20), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 70), kRed));

    // Scaling halves the local coordinates before the parent's position is added. The square under
    // middle goes from (50, 100) to (25, 50) and lands at (105, 20), the pixel read below. The
    // square directly under the parent lands at (105, -5), below the view.
    parent->setScale(0.5f);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(105, 20), kRed)) << "scaling the parent reaches the child";
    EXPECT_TRUE(rgbNear(pixelAtDesign(130, 20), kBlack));
}

TEST_F(NodeVisitTest, ANodeVisitedTwiceUnderDifferentTransformsDrawsAtBoth)
{
    // A node that draws one subtree of its own twice, without marking anything dirty: the
    // second visit must not reuse the first one's transform.
    struct TwiceNode : Node {
        // Held by a reference of its own because it is never added as a child, so no parent keeps
        // it alive.
        engine::RefPtr<Node> shown = Node::create();
        void draw(Renderer* renderer, const Mat4& transform, uint32_t) override
        {
            // Flags of 0 report no change from above, so the differing transform argument is the
            // only sign that the subtree has to be placed again.
            shown->visit(renderer, transform, 0);
            shown->visit(renderer, transform * Mat4::translation(100, 0), 0);
        }
    };
    auto* twice = new TwiceNode();
    redSquare(twice->shown.get(), 40, 75);
    scene()->addChild(twice);
    // The scene holds its own reference after addChild, so the one from new is given up here and
    // the scene becomes the owner.
    twice->release();
    // The second frame starts with the subtree last placed 100 to the right, so its first visit
    // has to bring it back to x 40.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        stepFrame();
        EXPECT_TRUE(rgbNear(pixelAtDesign(40, 75), kRed));
        EXPECT_TRUE(rgbNear(pixelAtDesign(140, 75), kRed));
        // One sprite counts as two quads because it is drawn once per visit.
        EXPECT_EQ(renderer()->getDrawnQuadCount(), 2u);
    }
}

TEST_F(NodeVisitTest, CullingKeepsPicturesThatReachIntoTheViewThroughTheirOwnOrTheirParentsTransform)
{
    struct Case {
        const char* name;
        // Receives the parent as well as the sprite, so a case can bring the picture in or out
        // through either transform.
        std::function<void(Node& parent, Sprite& sprite)> place;
        bool culled;
        Vec2 drawnAt;  // a pixel the picture covers when it is drawn
    };
    // The view is 200 x 150; the 10 x 10 sprites sit wholly outside it until transformed.
    const Case cases[] = {
        {"left of the view", [](Node&, Sprite& s) { s.setPosition(-10, 75); }, true, {}},
        {"stretched in from the left",
         [](Node&, Sprite& s) {
             // Tripling the width about the centre stretches the picture from -15..-5 to -25..5,
             // so it covers x 2.
             s.setPosition(-10, 75);
             s.setScaleX(3);
         },
         false, {2, 75}},
        {"above the view", [](Node&, Sprite& s) { s.setPosition(100, 160); }, true, {}},
        {"sheared down from above",
         [](Node&, Sprite& s) {
             s.setPosition(100, 160);
             // The shear lowers points left of the centre by tan(60) per unit. At x 96, 4 left of
             // the centre, the bottom edge drops from 155 to about 148.1, which is inside the
             // view.
             s.setSkewY(60);
         },
         false, {96, 149}},
        {"under a parent that grows it",
         [](Node& p, Sprite& s) {
             // The parent's scale acts on position and size: the centre goes to (-4, 80) and the
             // square grows to 40, covering x -24..16.
             p.setScale(4);
             s.setPosition(-1, 20);
         },
         false, {2, 80}},
        {"under a mirrored parent",
         [](Node& p, Sprite& s) {
             // Mirroring negates x, so -30 shows at 30, and the case after this one sends 30 out
             // to -30. A test on the sprite's local position would get both wrong.
             p.setScaleX(-1);
             s.setPosition(-30, 75);
         },
         false, {30, 75}},
        {"under a mirrored parent, mirrored out", [](Node& p, Sprite& s) {
             p.setScaleX(-1);
             s.setPosition(30, 75);
         },
         true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        scene()->addChild(parent);
        Sprite* sprite = redSquare(parent, 0, 0);
        c.place(*parent, *sprite);
        stepFrame();
        // Both counters are checked, so a sprite that is neither drawn nor counted as culled also
        // fails.
        EXPECT_EQ(renderer()->getCulledCount(), c.culled ? 1u : 0u);
        EXPECT_EQ(renderer()->getDrawnQuadCount(), c.culled ? 0u : 1u);
        if (!c.culled) {
            EXPECT_TRUE(rgbNear(pixelAtDesign(c.drawnAt.x, c.drawnAt.y), kRed));
        }
        // Empties the scene so that the next case's counts cover its own sprite alone.
        scene()->removeAllChildren();
    }
}
