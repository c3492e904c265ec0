/*
 * Checks that a parallax node places its layers at offset + ratio * its own position, draws them
 * by z, and finds them by tag or by pointer. The fixture puts one parallax node into the scene,
 * and addLayer() hangs plain nodes under it. Changing a position, ratio or offset shows in a
 * layer's place only after a frame, so placed() steps one before it reads the position.
 */
#include "engine/scene/Node.h"
#include "engine/scene/ParallaxNode.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

using engine::Node;
using engine::ParallaxNode;
using engine::RefPtr;
using engine::Vec2;

namespace {

// Children are placed when the parallax node is drawn, so these tests draw.
class ParallaxNodeTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because scene() is used right after it.
        GLTest::SetUp();
        parallax = ParallaxNode::create();
        scene()->addChild(parallax);
    }
    // Where the child is in the scene once a frame has placed it.
    Vec2 placed(Node* child)
    {
        stepFrame(0);
        // Converting the layer's own origin gives scene coordinates, so the parallax node's
        // position is included in the result.
        return child->convertToWorldSpace(Vec2::ZERO);
    }
    Node* addLayer(int tag, Vec2 ratio, Vec2 offset, int z = 0)
    {
        Node* child = Node::create();
        child->setTag(tag);
        // The z order comes before ratio and offset here, unlike in this helper's own parameters.
        parallax->addChild(child, z, ratio, offset);
        return child;
    }

    // Does not own the node: the scene keeps it alive during the test.
    ParallaxNode* parallax = nullptr;
};

} // namespace

TEST_F(ParallaxNodeTest, ChildrenFollowTheParallaxNodeByTheirRatioFromTheirOffset)
{
    struct Case {
        Vec2 ratio, offset;
        Vec2 atOrigin, afterMove;
    };
    // The parallax node moves from (0, 0) to (100, -40).
    const Case cases[] = {
        {{1, 1}, {0, 0}, {0, 0}, {100, -40}},
        {{0.5f, 1}, {10, 20}, {10, 20}, {60, -20}},
        {{0, 0}, {30, 30}, {30, 30}, {30, 30}},
        {{2, 0.25f}, {-5, 0}, {-5, 0}, {195, -10}},
    };
    std::vector<Node*> children;
    for (size_t i = 0; i < std::size(cases); ++i)
        children.push_back(addLayer(int(i), cases[i].ratio, cases[i].offset));
    // With the parallax node still at (0, 0) the ratio contributes nothing, so this pass checks
    // the offsets alone.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Vec2 at = placed(children[i]);
        EXPECT_NEAR(at.x, cases[i].atOrigin.x, 1e-4f) << i;
        EXPECT_NEAR(at.y, cases[i].atOrigin.y, 1e-4f) << i;
    }
    parallax->setPosition(100, -40);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Vec2 at = placed(children[i]);
        EXPECT_NEAR(at.x, cases[i].afterMove.x, 1e-4f) << i;
        EXPECT_NEAR(at.y, cases[i].afterMove.y, 1e-4f) << i;
    }
}

TEST_F(ParallaxNodeTest, ChildrenAreFoundReRatedAndReOffsetByTag)
{
    Node* far = addLayer(100, {0.2f, 0.2f}, {0, 0});
    Node* near = addLayer(101, {0.8f, 0.8f}, {0, 0});
    parallax->setPosition(50, 50);

    EXPECT_EQ(parallax->getChildByTag(101), near);
    EXPECT_EQ(parallax->getChildRatio(100), Vec2(0.2f, 0.2f));
    EXPECT_TRUE(parallax->setChildRatio(100, {1, 0}));
    EXPECT_TRUE(parallax->setChildOffset(100, {5, 6}));
    EXPECT_EQ(parallax->getChildOffset(100), Vec2(5, 6));
    // The new ratio and offset apply to the current position of (50, 50): 5 + 1 * 50 = 55 and 6 +
    // 0 * 50 = 6.
    const Vec2 at = placed(far);
    EXPECT_NEAR(at.x, 55, 1e-4f);
    EXPECT_NEAR(at.y, 6, 1e-4f);

    // An unknown tag makes the setter return false and the getter return zero. A zero ratio
    // therefore does not prove that the layer is missing, as a layer may have that ratio too.
    EXPECT_FALSE(parallax->setChildRatio(999, {1, 1}));
    EXPECT_EQ(parallax->getChildRatio(999), Vec2::ZERO);
}

TEST_F(ParallaxNodeTest, ChildrenDrawInTheirZOrder)
{
    // The layers are added in z order 0, 2, 1, so visiting them by insertion would fail the checks
    // below.
    Node* back = addLayer(1, {0.1f, 0.1f}, {}, 0);
    Node* front = addLayer(2, {1, 1}, {}, 2);
    Node* middle = addLayer(3, {0.5f, 0.5f}, {}, 1);
    stepFrame(0);
    EXPECT_LT(back->getVisitOrder(), middle->getVisitOrder());
    EXPECT_LT(middle->getVisitOrder(), front->getVisitOrder());
}

TEST_F(ParallaxNodeTest, ARemovedChildIsForgottenAndReleased)
{
    Node* child = addLayer(7, {0.5f, 0.5f}, {1, 1});
    // Keeps the child alive after its removal, so the pointer can still be used for the lookups
    // and the reference count.
    RefPtr<Node> watch(child);
    child->removeFromParent();
    EXPECT_EQ(parallax->getChildRatio(child), Vec2::ZERO);
    EXPECT_FALSE(parallax->setChildOffset(child, {3, 3}));
    // Ending a frame drains the autorelease pool, which drops the reference left from create().
    // Only then can the count come down to 1.
    stepFrame(0);
    EXPECT_EQ(watch->getReferenceCount(), 1u) << "only this test holds it";
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
}
