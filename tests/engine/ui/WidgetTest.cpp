/*
 * Drives a touchable widget with simulated touches and compares the order of the events it reports
 * with an expected list. The fixture puts a touch-claiming node and then the widget into the
 * scene, and their listeners append names to one shared list, so a single comparison shows who
 * heard what and when. Touches enter as frame pixels through the touch input and reach the
 * listeners through the director's dispatcher. A frame has to be stepped after the scene changes
 * and before the next touch, because dispatch follows drawing order.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/base/MainThread.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/TouchInput.h"
#include "engine/ui/Widget.h"
#include "../audio/SoundFixtures.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Vec2;
using engine::Widget;

namespace {

// A 40 x 30 widget centred on (100, 75) of the 200 x 150 view, recording what it hears, above a
// node that claims every touch that reaches it.
class WidgetTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // One table test runs this set-up repeatedly on the same fixture object, so entries from
        // the previous case have to go.
        heard.clear();
        beneath = engine::Node::create();
        scene()->addChild(beneath);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            heard.push_back("beneath");
            // Claims the touch. No other callback is set, so a whole tap adds just one "beneath".
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                      beneath);
        widget = Widget::create();
        widget->setContentSize(engine::Size(40, 30));
        widget->setPosition(100, 75);
        widget->setTouchEnabled(true);
        widget->addTouchEventListener([this](Widget*, Widget::TouchEventType type) {
            static const char* names[] = {"began", "moved", "ended", "canceled"};
            // The enum value is the index, so the names must stay in the enumerators' order.
            heard.push_back(names[int(type)]);
        });
        widget->addClickEventListener([this](Widget*) { heard.push_back("click"); });
        scene()->addChild(widget);
        // Drawing order decides who hears first.
        stepFrame();
    }
    void TearDown() override
    {
        engine::AudioEngine::end();
        // The switch is static and outlives the widget; left off, it would silence later tests.
        Widget::setClickSoundsEnabled(true);
        GLTest::TearDown();
    }

    // Design points (origin at the bottom-left) to frame pixels (origin at the top-left).
    static Vec2 frame(Vec2 design) { return Vec2(design.x, 150 - design.y); }
    void tap(Vec2 at)
    {
        input.began(1, frame(at));
        input.ended(1, frame(at));
    }

    // Both nodes belong to the scene graph. These are plain pointers, refreshed by each set-up,
    // and they don't keep a removed node alive.
    engine::Node* beneath = nullptr;
    Widget* widget = nullptr;
    engine::TouchInput input;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

} // namespace

TEST_F(WidgetTest, TouchStepsGiveEventsAndAClickOnlyWhenTheTouchEndsOnTheWidget)
{
    struct Case {
        const char* name;
        std::vector<Vec2> path; // began, moves, ended
        Heard expected;
    };
    // The widget covers x 80 to 120 and y 60 to 90, so (119, 89) lies one point inside the corner
    // and (121, 75) one point past the right edge.
    const Vec2 inside(100, 75), nearEdge(119, 89), outside(121, 75);
    const Case cases[] = {
        {"tap", {inside, inside}, {"began", "ended", "click"}},
        {"tap near the edge", {nearEdge, nearEdge}, {"began", "ended", "click"}},
        {"slide off", {inside, outside, outside}, {"began", "moved", "canceled"}},
        {"slide off and back", {inside, outside, inside, inside}, {"began", "moved", "moved", "ended", "click"}},
        {"begin beside it", {outside, inside}, {"beneath"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        input.began(1, frame(c.path.front()));
        // Covers only the points between first and last: none for a two-point tap, indices 1 and 2
        // for the four-point path.
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            input.moved(1, frame(c.path[i]));
        input.ended(1, frame(c.path.back()));
        EXPECT_EQ(heard, c.expected);
        EXPECT_FALSE(widget->isHighlighted());
    }
}

TEST_F(WidgetTest, HighlightFollowsTheTouchAndACancelledTouchDoesNotClick)
{
    input.began(1, frame(Vec2(100, 75)));
    EXPECT_TRUE(widget->isHighlighted());
    EXPECT_EQ(widget->getState(), Widget::State::PRESSED);
    input.moved(1, frame(Vec2(150, 75)));
    EXPECT_FALSE(widget->isHighlighted());
    input.moved(1, frame(Vec2(90, 70)));
    EXPECT_TRUE(widget->isHighlighted());
    // The touch is back on the widget here, where lifting it would have clicked, so the missing
    // click comes from the cancel alone.
    input.cancelAll();
    EXPECT_FALSE(widget->isHighlighted());
    EXPECT_EQ(heard, (Heard{"began", "moved", "moved", "canceled"}));
}

TEST_F(WidgetTest, TouchesPassToWhatLiesBeneathWhenTheWidgetCannotTakeThem)
{
    struct Case {
        const char* name;
        void (*setUp)(Widget*);
        Heard expected;
    };
    const Case cases[] = {
        {"taking touches", [](Widget*) {}, {"began", "ended", "click"}},
        {"touch off", [](Widget* w) { w->setTouchEnabled(false); }, {"beneath"}},
        {"disabled", [](Widget* w) { w->setEnabled(false); }, {"beneath"}},
        {"hidden", [](Widget* w) { w->setVisible(false); }, {"beneath"}},
        {"inside a hidden node",
         [](Widget* w) {
             engine::Node* parent = engine::Node::create();
             w->getParent()->addChild(parent);
             // Leaving the old parent drops its reference; this one keeps the widget alive until
             // the new parent holds it.
             w->retain();
             w->removeFromParent();
             parent->addChild(w);
             w->release();
             parent->setVisible(false);
         },
         {"beneath"}},
        {"not swallowing", [](Widget* w) { w->setSwallowTouches(false); }, {"began", "beneath", "ended", "click"}},
        {"off stage", [](Widget* w) { w->removeFromParent(); }, {"beneath"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run the set-up once, so each case tears down first and ends
        // with a live fixture for the final tear-down.
        TearDown();
        SetUp();
        c.setUp(widget);
        stepFrame();
        tap(Vec2(100, 75));
        EXPECT_EQ(heard, c.expected);
    }
}

TEST_F(WidgetTest, AWidgetBackOnStageListensAgainAndEnablingRestoresIt)
{
    widget->retain();
    widget->removeFromParent();
    scene()->addChild(widget);
    widget->release();
    stepFrame();
    tap(Vec2(100, 75));
    EXPECT_EQ(heard, (Heard{"began", "ended", "click"}));

    heard.clear();
    widget->setEnabled(false);
    EXPECT_EQ(widget->getState(), Widget::State::DISABLED);
    widget->setEnabled(true);
    EXPECT_EQ(widget->getState(), Widget::State::NORMAL);
    tap(Vec2(100, 75));
    EXPECT_EQ(heard, (Heard{"began", "ended", "click"}));
}

TEST_F(WidgetTest, AClickMayRemoveTheWidget)
{
    // Replaces the fixture's click listener: if both ran, "click" would be recorded twice.
    widget->addClickEventListener([this](Widget* sender) {
        heard.push_back("click");
        sender->removeFromParent();
    });
    tap(Vec2(100, 75));
    // Drops references still waiting in the pool, so the widget pointer must not be used from here
    // on.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(heard, (Heard{"began", "ended", "click"}));
    // Only the node beneath is left.
    EXPECT_EQ(scene()->getChildrenCount(), 1u);
    heard.clear();
    stepFrame();
    tap(Vec2(100, 75));
    EXPECT_EQ(heard, Heard{"beneath"});
}

TEST_F(WidgetTest, ClicksPlayTheClickSoundWhileClickSoundsAreOn)
{
    engine::markMainThread();
    testsupport::TempDir dir;
    widget->setClickSound(dir.write("click.wav", soundfixtures::makeWav(soundfixtures::Tone{})));
    tap(Vec2(100, 75));
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 1);
    // Brings the count back to zero, so the later zero shows that the second tap started nothing.
    engine::AudioEngine::stopAll();

    Widget::setClickSoundsEnabled(false);
    tap(Vec2(100, 75));
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 0);
    // Muting affects the sound alone: the second tap still reports its click.
    EXPECT_EQ(heard, (Heard{"began", "ended", "click", "began", "ended", "click"}));
}
