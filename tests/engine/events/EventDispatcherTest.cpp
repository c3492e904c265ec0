/*
 * Drives the event dispatcher with simulated touches and named custom events and checks who hears
 * them and in what order. Listeners built by the fixture append short strings such as
 * "front:began" to one shared log, which a test compares with the exact sequence it expects. Tests
 * that rely on scene order attach listeners to nodes, run stepFrame() so the drawing order exists,
 * and only then send touches through a TouchInput.
 */
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/TouchInput.h"
#include "engine/scene/Node.h"

#include "support/GLTest.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

class EventDispatcherTest : public testsupport::GLTest {
protected:
    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // A node in the running scene at local z `z`, drawn once so its place in the drawing order is known.
    Node* addNode(int z)
    {
        Node* node = Node::create();
        scene()->addChild(node, z);
        return node;
    }

    // Builds a listener that logs under the given name. The value of claim is what its began
    // callback returns, so it decides whether later phases of that touch reach this listener. The
    // lambdas copy name, because the parameter is gone when they run, but they reach heard through
    // this, so they must not fire after the fixture is destroyed.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claim, bool swallow)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claim](Touch*, Event*) {
            heard.push_back(name + ":began");
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch*, Event*) { heard.push_back(name + ":moved"); };
        listener->onTouchEnded = [this, name](Touch*, Event*) { heard.push_back(name + ":ended"); };
        listener->onTouchCancelled = [this, name](Touch*, Event*) { heard.push_back(name + ":cancelled"); };
        return listener;
    }

    // Logs the number of touches with the phase, so one finger going down gives "all:began1".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this, name](const std::vector<Touch*>& touches, Event*) {
            heard.push_back(name + ":began" + std::to_string(touches.size()));
        };
        listener->onTouchesEnded = [this, name](const std::vector<Touch*>& touches, Event*) {
            heard.push_back(name + ":ended" + std::to_string(touches.size()));
        };
        return listener;
    }

    // Both phases use the same id, which ties the end to its beginning. No move is sent, so a tap
    // leaves no "moved" entry.
    void tap(TouchInput& input, int id = 0)
    {
        input.began(id, Vec2(10, 10));
        input.ended(id, Vec2(10, 10));
    }

    // Entries stand in the order the callbacks ran. A test that sends a second round must clear it
    // first, or the old entries stay in front.
    std::vector<std::string> heard;
};

} // namespace

TEST_F(EventDispatcherTest, SceneGraphListenersHearFrontToBackInDrawingOrder)
{
    // Nodes and listeners are added in the order 1, 5, 3, so neither insertion order nor its
    // reverse gives the expected 5, 3, 1.
    Node* back = addNode(1);
    Node* front = addNode(5);
    Node* middle = addNode(3);
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("back", false, false), back);
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("front", false, false), front);
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("middle", false, false), middle);
    stepFrame();
    TouchInput input;
    input.began(0, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"front:began", "middle:began", "back:began"}));
}

TEST_F(EventDispatcherTest, FixedPrioritiesSurroundTheSceneGraph)
{
    Node* node = addNode(0);
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("graph", false, false), node);
    // The higher number is registered first, so the expected order can come only from the
    // priorities: -10, then the scene graph, then 10.
    dispatcher()->addEventListenerWithFixedPriority(oneByOne("late", false, false), 10);
    dispatcher()->addEventListenerWithFixedPriority(oneByOne("early", false, false), -10);
    stepFrame();
    TouchInput input;
    input.began(0, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"early:began", "graph:began", "late:began"}));
}

TEST_F(EventDispatcherTest, ClaimedTouchFollowsItsListenerAndSwallowingHidesItBelow)
{
    struct Case {
        bool claim, swallow;
        std::vector<std::string> expected;
    };
    // Each row is one tap. An unclaimed touch sends the one-by-one listener no end, while the
    // all-at-once listener hears both phases unless the touch was swallowed. In the third row
    // front claims and swallows, so neither "back" nor "all" hears anything.
    const std::vector<Case> cases = {
        {false, false, {"front:began", "back:began", "all:began1", "all:ended1"}},
        {true, false, {"front:began", "back:began", "all:began1", "front:ended", "all:ended1"}},
        {true, true, {"front:began", "front:ended"}},
        // Swallowing only hides touches the listener claimed.
        {false, true, {"front:began", "back:began", "all:began1", "all:ended1"}},
    };
    for (const Case& c : cases) {
        // The dispatcher and the scene are shared by all rows, so listeners, nodes and log are
        // emptied before the next row is set up.
        dispatcher()->removeAllEventListeners();
        scene()->removeAllChildren();
        heard.clear();
        Node* back = addNode(1);
        Node* front = addNode(2);
        dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("front", c.claim, c.swallow), front);
        dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("back", false, false), back);
        dispatcher()->addEventListenerWithSceneGraphPriority(allAtOnce("all"), back);
        stepFrame();
        TouchInput input;
        tap(input);
        EXPECT_EQ(heard, c.expected) << "claim " << c.claim << " swallow " << c.swallow;
    }
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchHearsNothingMore)
{
    Node* a = addNode(2);
    Node* b = addNode(1);
    auto* second = oneByOne("second", false, false);
    auto* first = EventListenerTouchOneByOne::create();
    // Changes the listener list from inside a running dispatch: "second" is still waiting for this
    // touch and must be skipped, and "added" must not join the touch already being delivered.
    first->onTouchBegan = [&](Touch*, Event*) {
        heard.push_back("first:began");
        dispatcher()->removeEventListener(second);
        dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("added", false, false), a);
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(first, a);
    dispatcher()->addEventListenerWithSceneGraphPriority(second, b);
    stepFrame();
    TouchInput input;
    input.began(0, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"first:began"}));
    heard.clear();
    // A new touch runs the callback again and adds one more "added" listener, yet only the one
    // from the first touch is heard. No frame is drawn in between, so a late listener needs none.
    input.began(1, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"first:began", "added:began"}));
}

TEST_F(EventDispatcherTest, ListenersOfNodesOutsideTheSceneOrRemovedAreSilent)
{
    Node* detached = Node::create();
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("detached", false, false), detached);
    Node* removed = addNode(1);
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("removed", false, false), removed);
    Node* paused = addNode(2);
    dispatcher()->addEventListenerWithSceneGraphPriority(oneByOne("paused", false, false), paused);
    dispatcher()->pauseEventListenersForTarget(paused);
    removed->removeFromParent();
    stepFrame();
    TouchInput input;
    input.began(0, Vec2(1, 1));
    EXPECT_TRUE(heard.empty());
    // Resuming takes effect without another frame. The other two listeners stay silent, since
    // their nodes are still outside the scene.
    dispatcher()->resumeEventListenersForTarget(paused);
    input.began(1, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"paused:began"}));
}

TEST_F(EventDispatcherTest, CustomEventsReachListenersOfTheirName)
{
    std::vector<std::string> got;
    dispatcher()->addCustomEventListener("event_renderer_recreated", [&](EventCustom* e) {
        got.push_back(e->getEventName() + (e->getUserData() ? "+data" : ""));
    });
    dispatcher()->addCustomEventListener("other", [&](EventCustom*) { got.push_back("other"); });
    // Only the address matters: a non-null pointer makes the callback append "+data".
    int data = 0;
    dispatcher()->dispatchCustomEvent("event_renderer_recreated", &data);
    EXPECT_EQ(got, (std::vector<std::string>{"event_renderer_recreated+data"}));
    dispatcher()->removeCustomEventListeners("event_renderer_recreated");
    dispatcher()->dispatchCustomEvent("event_renderer_recreated");
    // The count stays at 1 because removal by name took the only matching listener away before the
    // second dispatch.
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(EventDispatcherTest, TouchLocationsConvertFromFramePixelsToDesignUnits)
{
    // A 400 x 300 frame showing 200 x 150 design units: two pixels per unit.
    useView(400, 300, 200, 150);
    Node* node = addNode(0);
    Vec2 inView, inScene;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* t, Event*) {
        inView = t->getLocationInView();
        inScene = t->getLocation();
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    stepFrame();
    TouchInput input;
    input.began(0, Vec2(100, 60));
    // Pixels (100, 60) halve to (50, 30), measured from the top. The scene measures y from the
    // bottom, so 150 - 30 gives 120.
    EXPECT_EQ(inView, Vec2(50, 30));
    EXPECT_EQ(inScene, Vec2(50, 120));
    // The touch is still down here, as no end was sent, so the count of 0 shows that cancelling
    // forgets it.
    input.cancelAll();
    EXPECT_EQ(input.activeTouchCount(), 0u);
}
