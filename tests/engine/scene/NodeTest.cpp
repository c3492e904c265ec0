/*
 * Checks the scene graph's node without reading pixels: transforms, child order, visit order,
 * inherited colour and opacity, timers and reference counts. Tests on timers run a scene through
 * the Director and step frames by hand, while the others work on loose nodes. The Director and the
 * autorelease pool are shared by the whole process, so the fixture resets both after a test.
 * Stepping a frame drains the pool, so a node that must outlive one needs a parent or a reference
 * held by the test.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using engine::Director;
using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

void expectNear(Vec2 actual, Vec2 expected)
{
    // Transforms go through float matrices and trigonometry, so exact equality would fail on
    // rounding.
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

void expectNear(const Rect& actual, const Rect& expected)
{
    expectNear(actual.origin, expected.origin);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3f);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3f);
}

class NodeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The Director goes first and the pool is drained after it, so no running scene, timer or
        // pooled node reaches the next test.
        Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
    }
    // A running scene, so nodes added to it are on stage.
    engine::Scene* stage()
    {
        auto* scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        return scene;
    }
};

Node* makeNode(Vec2 position, Vec2 anchor, engine::Size size)
{
    // Comes from the autorelease pool and has no parent yet, so it must be added to one before a
    // frame is stepped.
    Node* node = Node::create();
    node->setPosition(position);
    node->setAnchorPoint(anchor);
    node->setContentSize(size);
    return node;
}

std::vector<std::string> namesOf(const std::vector<Node*>& nodes)
{
    std::vector<std::string> names;
    for (const Node* n : nodes)
        names.push_back(n->getName());
    return names;
}

} // namespace

TEST_F(NodeTest, NodeToWorldAppliesAnchorScaleClockwiseRotationAndParentsAndInvertsBack)
{
    Node* parent = makeNode({10, 10}, {0, 0}, {0, 0});
    parent->setScale(0.5f);
    Node* node = makeNode({100, 50}, {0.5f, 0.5f}, {40, 20});
    node->setScale(2);
    node->setRotation(90);
    parent->addChild(node);

    // The lower-left corner lies (-20, -10) from the anchor; scaled (-40, -20); a clockwise
    // quarter turn maps (x, y) to (y, -x): (-20, 40); in the parent (80, 90).
    expectNear(node->getNodeToParentTransform().transformPoint(Vec2(0, 0)), {80, 90});
    // The parent halves (80, 90) to (40, 45) and shifts it by its own position (10, 10), giving
    // (50, 55).
    expectNear(node->convertToWorldSpace(Vec2(0, 0)), {10 + 40, 10 + 45});
    // The AR variants measure from the anchor, which sits at the node's position (100, 50): halved
    // and shifted, that is (60, 35).
    expectNear(node->convertToWorldSpaceAR(Vec2(0, 0)), {10 + 50, 10 + 25});
    expectNear(node->convertToNodeSpace(Vec2(50, 55)), {0, 0});
    expectNear(node->convertToNodeSpaceAR(Vec2(60, 35)), {0, 0});
    // A point off both axes and off the anchor, so swapped axes or a wrong sign would show in the
    // round trip.
    const Vec2 local(7, 3);
    expectNear(node->convertToNodeSpace(node->convertToWorldSpace(local)), local);
}

TEST_F(NodeTest, BoundingBoxIsTheTransformedContentInTheParentsSpace)
{
    struct Case {
        const char* name;
        float rotation;
        float scaleX, scaleY;
        Rect expected;
    };
    // 40 x 20 content, anchor in the middle, at (100, 50).
    const Case cases[] = {
        {"plain", 0, 1, 1, Rect(80, 40, 40, 20)},
        {"scaled", 0, 2, 0.5f, Rect(60, 45, 80, 10)},
        {"quarter turn", 90, 2, 2, Rect(80, 10, 40, 80)},
        {"mirrored", 0, -1, 1, Rect(80, 40, 40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode({100, 50}, {0.5f, 0.5f}, {40, 20});
        node->setRotation(c.rotation);
        node->setScale(c.scaleX, c.scaleY);
        expectNear(node->getBoundingBox(), c.expected);
    }
}

TEST_F(NodeTest, IgnoredAnchorKeepsTheCornerAtThePositionButStillPivots)
{
    Node* layer = makeNode({0, 0}, {0.5f, 0.5f}, {960, 540});
    layer->setIgnoreAnchorPointForPosition(true);
    expectNear(layer->getBoundingBox(), Rect(0, 0, 960, 540));
    layer->setScale(2);
    // The pivot is the middle, (480, 270). Doubling moves the left edge to 480 - 960 = -480 and
    // the bottom to 270 - 540 = -270.
    expectNear(layer->getBoundingBox(), Rect(-480, -270, 1920, 1080));
}

TEST_F(NodeTest, SkewShearsAlongTheOtherAxis)
{
    Node* node = makeNode({0, 0}, {0, 0}, {10, 10});
    node->setSkewX(45);
    // The x shift is y * tan(45°), so the point at height 10 moves 10 to the right.
    expectNear(node->convertToWorldSpace(Vec2(0, 10)), {10, 10});
    // Cleared first so that the next check sees the y skew alone.
    node->setSkewX(0);
    node->setSkewY(45);
    expectNear(node->convertToWorldSpace(Vec2(10, 0)), {10, 10});
}

TEST_F(NodeTest, ChildrenSortByLocalZAndKeepInsertionOrderAmongEquals)
{
    Node* parent = Node::create();
    const std::pair<const char*, int> children[] = {{"a", 1}, {"b", -1}, {"c", 0}, {"d", 1}, {"e", 0}};
    for (auto [name, z] : children) {
        Node* child = Node::create();
        parent->addChild(child, z, name);
    }
    parent->sortAllChildren();
    // "c" and "e" share z 0, and "a" and "d" share z 1; both pairs stay in the order they were
    // added.
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"b", "c", "e", "a", "d"}));

    // Moving to a z-order puts the child after the others of that z.
    parent->getChildByName("c")->setLocalZOrder(1);
    parent->getChildByName("a")->setLocalZOrder(1);  // unchanged: keeps its place
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"b", "e", "a", "d", "c"}));
}

TEST_F(NodeTest, VisitRecordsDrawingOrderNegativeZChildrenBeforeTheirParent)
{
    Node* root = Node::create();
    root->setName("root");
    Node* behind = Node::create();
    Node* front = Node::create();
    Node* frontChild = Node::create();
    Node* hidden = Node::create();
    hidden->setVisible(false);
    root->addChild(front, 2);
    root->addChild(behind, -1);
    root->addChild(hidden, 1);
    // The z counts only among siblings: -5 puts this child before its parent "front", but not
    // before "behind" or the root.
    front->addChild(frontChild, -5);

    auto* renderer = Director::getInstance()->getRenderer();
    root->visit(renderer, engine::Mat4::identity(), 0);
    renderer->render();

    EXPECT_LT(behind->getVisitOrder(), root->getVisitOrder());
    EXPECT_LT(root->getVisitOrder(), frontChild->getVisitOrder());
    EXPECT_LT(frontChild->getVisitOrder(), front->getVisitOrder());
    // An invisible node is skipped by the visit, so its order stays 0.
    EXPECT_EQ(hidden->getVisitOrder(), 0u);
}

TEST_F(NodeTest, ChildLookupByTagAndNameAndRefusedSecondParent)
{
    Node* parent = Node::create();
    Node* other = Node::create();
    Node* child = Node::create();
    parent->addChild(child, 0, 42);
    // Named after it was added; the lookup must use the current name.
    child->setName("hero");
    EXPECT_EQ(parent->getChildByTag(42), child);
    EXPECT_EQ(parent->getChildByName("hero"), child);
    // INVALID_TAG marks a node without a tag, so searching for it must match nothing.
    EXPECT_EQ(parent->getChildByTag(Node::INVALID_TAG), nullptr);
    EXPECT_EQ(parent->getChildByName("nobody"), nullptr);

    engine::LogCapture capture;
    // The second parent refuses the child and logs it; the child stays where it was instead of
    // moving.
    other->addChild(child);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_TRUE(capture.contains("already has a parent"));

    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, CascadingOpacityAndColourMultiplyDownTheTree)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    child->setOpacity(128);
    grandchild->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);  // nothing cascades by default

    parent->setCascadeOpacityEnabled(true);
    // 128 * 128 / 255 is about 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // the child does not cascade
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    parent->setOpacity(255);
    // The parent's change must pass through the child to the grandchild: 255 * 128 / 255 = 128,
    // times its own 255, stays 128.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor({255, 128, 0});
    child->setColor({128, 255, 255});
    // Multiplied channel by channel: 255 * 128, 128 * 255 and 0 * 255, divided by 255. The child's
    // own colour must stay unchanged beside this displayed one.
    EXPECT_EQ(child->getDisplayedColor(), (engine::Color3B{128, 128, 0}));
    EXPECT_EQ(child->getColor(), (engine::Color3B{128, 255, 255}));

    // A node joining a cascading parent takes on its values; leaving gives them back.
    Node* late = Node::create();
    parent->setOpacity(100);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 100);
    EXPECT_EQ(late->getDisplayedColor(), (engine::Color3B{255, 128, 0}));
    // Holds the node across its removal, so reading it afterwards does not depend on the parent's
    // reference.
    late->retain();
    late->removeFromParent();
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    EXPECT_EQ(late->getDisplayedColor(), engine::Color3B::WHITE);
    late->release();

    parent->setCascadeOpacityEnabled(false);
    // Back to the child's own 128, although the parent's opacity is still 100.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodeTest, SchedulesWaitOffStagePauseOnExitAndStopWithCleanup)
{
    engine::Scene* scene = stage();
    Node* node = Node::create();
    int ticks = 0, updates = 0;
    struct Counting : Node {
        // Points at a counter in the test, so the count stays readable whatever happens to the
        // node.
        int* updates;
        explicit Counting(int* u) : updates(u) {}
        void update(float) override { ++*updates; }
    };
    // Held by the test: the autorelease pool drains every frame.
    node->retain();
    // Created with new, it starts with one reference that belongs to the test and is given back at
    // the end.
    auto* counting = new Counting(&updates);
    node->schedule([&](float) { ++ticks; }, "tick");
    counting->scheduleUpdate();
    auto* director = Director::getInstance();
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 0) << "off stage nothing runs";
    EXPECT_EQ(updates, 0);

    scene->addChild(node);
    scene->addChild(counting);
    EXPECT_TRUE(node->isRunning());
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(updates, 1);

    // The schedule survives without cleanup, so adding the node back resumes it with no new
    // schedule call.
    node->removeFromParentAndCleanup(false);  // paused, not stopped
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 1);
    scene->addChild(node);
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 2);

    node->removeFromParent();  // with cleanup
    counting->removeFromParent();
    // Same re-adding as before, but cleanup has removed the timer, so ticks stays at 2.
    scene->addChild(node);
    director->stepFrame(0.1f);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(node->isScheduled("tick"));
    EXPECT_FALSE(director->getScheduler()->isUpdateScheduled(counting));
    counting->release();
    node->release();
}

TEST_F(NodeTest, ScheduleOnceByKeyAndUnscheduleAllCallbacksKeepsTheUpdate)
{
    engine::Scene* scene = stage();
    int once = 0, repeated = 0, updates = 0;
    struct Counting : Node {
        int* updates;
        explicit Counting(int* u) : updates(u) {}
        void update(float) override { ++*updates; }
    };
    auto* node = new Counting(&updates);
    // Hands the first reference to the pool; the scene must take its own before the first frame
    // drains it.
    node->autorelease();
    scene->addChild(node);
    node->scheduleUpdate();
    // With steps of 0.1 the 0.15 delay is reached in the second frame; the two frames after it
    // show that the callback does not repeat.
    node->scheduleOnce([&](float) { ++once; }, 0.15f, "once");
    auto* director = Director::getInstance();
    for (int i = 0; i < 4; ++i)
        director->stepFrame(0.1f);
    EXPECT_EQ(once, 1);

    node->schedule([&](float) { ++repeated; }, "repeat");
    director->stepFrame(0.1f);
    node->unscheduleAllCallbacks();
    director->stepFrame(0.1f);
    EXPECT_EQ(repeated, 1);
    // Four frames, then one before and one after the callbacks were unscheduled: 6 updates,
    // because scheduleUpdate is untouched by that call.
    EXPECT_EQ(updates, 6);
}

TEST_F(NodeTest, NodeReleasedByItsOwnTimerIsGoneSafely)
{
    engine::Scene* scene = stage();
    int deaths = 0;
    struct Mortal : Node {
        int* deaths;
        explicit Mortal(int* d) : deaths(d) {}
        // Counts destructor runs through a pointer into the test, since the node itself can no
        // longer be asked.
        ~Mortal() override { ++*deaths; }
    };
    auto* node = new Mortal(&deaths);
    scene->addChild(node);
    node->release();  // the scene holds the only reference
    int later = 0;
    // The callback drops the last reference to the node that owns it, so the node is destroyed as
    // a result of its own timer.
    node->schedule([node](float) { node->removeFromParent(); }, "die");
    node->schedule([&](float) { ++later; }, "after");
    Director::getInstance()->stepFrame(0.1f);
    EXPECT_EQ(deaths, 1);
    // "after" was scheduled for the same frame, behind "die", and must be dropped once its node is
    // removed.
    EXPECT_EQ(later, 0);
    Director::getInstance()->stepFrame(0.1f);
    EXPECT_EQ(later, 0);
}

TEST_F(NodeTest, UserObjectIsRetainedAndReleasedWithTheNode)
{
    Node* holder = new Node();
    Node* object = Node::create();
    holder->setUserObject(object);
    // One reference from creation, still held by the pool since no frame has run, and one from the
    // holder.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    int data = 0;
    // Plain user data is a bare pointer that comes back unchanged; here it points at a local
    // variable, so the node must not free it.
    holder->setUserData(&data);
    EXPECT_EQ(holder->getUserData(), &data);
    holder->release();
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

TEST_F(NodeTest, ReorderingKeepsZThenArrivalOrderWhetherAFewOrAllChildrenMove)
{
    struct Case {
        const char* name;
        // Counts random picks, not distinct children: a child can be picked twice in a round, and
        // even with 200 picks some may be left out.
        int moved;  // children given a new random z per round
    };
    const Case cases[] = {{"a few", 3}, {"half", 100}, {"all", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
        std::mt19937 random(11);
        // The expected order: by z, then by when the child last got its z.
        std::vector<std::pair<Node*, std::pair<int, int>>> expected;
        int arrival = 0;
        for (int i = 0; i < 200; ++i) {
            Node* child = Node::create();
            // 200 children share 50 z values, so ties are common and the arrival order really
            // matters.
            const int z = int(random() % 50);
            parent->addChild(child, z);
            expected.push_back({child, {z, arrival++}});
        }
        for (int round = 0; round < 5; ++round) {
            for (int m = 0; m < c.moved; ++m) {
                // Bound by reference, so assigning to key updates the expected list itself.
                auto& [child, key] = expected[random() % expected.size()];
                const int z = int(random() % 50);
                if (z == key.first)
                    continue;  // an unchanged z keeps the child's place
                child->setLocalZOrder(z);
                // A changed z counts as a new arrival, which puts the child behind those already
                // at that z.
                key = {z, arrival++};
            }
            parent->sortAllChildren();
            // The pair compares z first, then arrival. Arrival numbers are unique, so no two keys
            // are equal and an unstable sort still gives one definite order.
            std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            std::vector<Node*> order;
            for (const auto& entry : expected)
                order.push_back(entry.first);
            ASSERT_EQ(parent->getChildren(), order) << "round " << round;
        }
    }
}
