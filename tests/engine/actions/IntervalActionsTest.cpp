/*
 * Checks the timed actions: moves, jumps, fades, eased moves, sequences, spawns and repeats. The
 * first tests are tables whose factories build a new action for each case, run it on a new node
 * and compare position, opacity or frame count after fixed steps. Later tests use probe actions
 * that log start, update and stop, which shows the order of calls and how time left over by one
 * child or pass reaches the next. The last one covers arguments that the create functions refuse.
 */
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "tests/engine/actions/ActionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using actiontest::ProbeAction;
using engine::Action;
using engine::CallFunc;
using engine::DelayTime;
using engine::EaseExponentialIn;
using engine::EaseExponentialInOut;
using engine::EaseExponentialOut;
using engine::FadeIn;
using engine::FadeOut;
using engine::FadeTo;
using engine::FiniteTimeAction;
using engine::JumpBy;
using engine::JumpTo;
using engine::MoveBy;
using engine::MoveTo;
using engine::Node;
using engine::RefPtr;
using engine::Repeat;
using engine::RepeatForever;
using engine::Sequence;
using engine::Spawn;
using engine::Vec2;
using Strings = std::vector<std::string>;

namespace {

class IntervalActionsTest : public actiontest::ActionTest {};

// After `frames` steps of 1/8 s the node is at `position`.
struct Checkpoint {
    // Counted from the start of the case, so checkpoints must be listed in rising order.
    int frames;
    Vec2 position;
};

struct MotionCase {
    const char* name;
    Vec2 start;
    // A factory, because an action made along with the table would belong to the pool and could be
    // released during the frames of earlier cases.
    std::function<Action*()> make;
    std::vector<Checkpoint> checkpoints;
};

} // namespace

TEST_F(IntervalActionsTest, MotionsPassThroughTheirPositionsOverFixedSteps)
{
    // Worked values: a hop's height is 4 * h * f * (1 - f), so 1/8 s into the double jump f is
    // 0.25 and y is 4 * 40 * 0.25 * 0.75 = 30. Exponential ease-in at half time gives 2^-5 of 100,
    // which is 3.125, and ease-out mirrors it to 96.875. Repeated moves add up: 2 s of a 0.375 s
    // move of 30 is 5 1/3 passes, or 160. Some lists go on past the end to show that a finished
    // action moves nothing.
    const MotionCase cases[] = {
        {"move by", {10, 10}, [] { return MoveBy::create(1, {80, -40}); }, {{4, {50, -10}}, {8, {90, -30}}, {10, {90, -30}}}},
        {"move to", {50, 0}, [] { return MoveTo::create(0.5f, {10, 10}); }, {{2, {30, 5}}, {4, {10, 10}}}},
        // Two hops of 40 over 100: the first peaks at a quarter of the time, lands at half.
        {"jump by", {0, 0}, [] { return JumpBy::create(1, {100, 0}, 40, 2); },
         {{1, {12.5f, 30}}, {2, {25, 40}}, {4, {50, 0}}, {6, {75, 40}}, {8, {100, 0}}}},
        // One hop back to rest: the arc's top is its height above the line between the ends.
        {"jump to", {30, 20}, [] { return JumpTo::create(0.5f, {0, 0}, 60, 1); },
         {{2, {15, 70}}, {4, {0, 0}}}},
        {"exponential in", {0, 0}, [] { return EaseExponentialIn::create(MoveBy::create(1, {100, 0})); },
         {{4, {3.125f, 0}}, {8, {100, 0}}}},
        {"exponential out", {0, 0}, [] { return EaseExponentialOut::create(MoveBy::create(1, {100, 0})); },
         {{4, {96.875f, 0}}, {8, {100, 0}}}},
        {"exponential in out", {0, 0}, [] { return EaseExponentialInOut::create(MoveBy::create(1, {100, 0})); },
         {{2, {1.5625f, 0}}, {4, {50, 0}}, {6, {98.4375f, 0}}, {8, {100, 0}}}},
        // The second move gets the time left over by the first within the same step.
        {"sequence", {0, 0},
         [] { return Sequence::create({MoveBy::create(0.375f, {30, 0}), MoveBy::create(0.375f, {0, 30})}); },
         {{2, {20, 0}}, {4, {30, 10}}, {6, {30, 30}}}},
        {"spawn", {0, 0}, [] { return Spawn::create({MoveBy::create(1, {100, 0}), MoveBy::create(0.5f, {0, 50})}); },
         {{2, {25, 25}}, {4, {50, 50}}, {8, {100, 50}}}},
        {"repeat", {0, 0}, [] { return Repeat::create(MoveBy::create(0.25f, {10, 0}), 3); },
         {{1, {5, 0}}, {3, {15, 0}}, {6, {30, 0}}, {8, {30, 0}}}},
        {"repeat forever", {0, 0}, [] { return RepeatForever::create(MoveBy::create(0.375f, {30, 0})); },
         {{3, {30, 0}}, {16, {160, 0}}}},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->setPosition(c.start);
        node->runAction(c.make());
        int stepped = 0;
        for (const Checkpoint& checkpoint : c.checkpoints) {
            // Steps the difference to the last checkpoint: for 4, 8 and 10 that is 4, 4 and 2
            // frames.
            stepFrames(checkpoint.frames - stepped, 0.125f);
            stepped = checkpoint.frames;
            EXPECT_NEAR(node->getPositionX(), checkpoint.position.x, 1e-3f) << "after " << stepped << " steps";
            EXPECT_NEAR(node->getPositionY(), checkpoint.position.y, 1e-3f) << "after " << stepped << " steps";
        }
        node->removeFromParent();
    }
}

TEST_F(IntervalActionsTest, DurationsEndOnTheFrameTheirTimeIsReached)
{
    struct Case {
        const char* name;
        std::function<FiniteTimeAction*()> make;
        float duration;
        float dt;
        int frames;
    };
    // Has no exact float value, so a sum of such steps can fall just short of a duration. The
    // expected counts require that this rounding does not cost an extra frame.
    constexpr float thirtieth = 1.0f / 30;
    // Actions without duration still take one frame, since they end when they are first stepped.
    const Case cases[] = {
        {"move", [] { return MoveBy::create(0.1f, {1, 0}); }, 0.1f, thirtieth, 3},
        {"one second", [] { return MoveBy::create(1, {1, 0}); }, 1, thirtieth, 30},
        // Three float tenths add up to a little less than the float 0.3.
        {"three tenths", [] { return MoveBy::create(0.3f, {1, 0}); }, 0.3f, 0.1f, 3},
        {"sequence", [] { return Sequence::create({DelayTime::create(0.5f), CallFunc::create([] {}), DelayTime::create(0.2f)}); },
         0.7f, thirtieth, 21},
        {"spawn", [] { return Spawn::create({DelayTime::create(0.5f), DelayTime::create(1)}); }, 1, thirtieth, 30},
        {"repeat", [] { return Repeat::create(DelayTime::create(0.1f), 3); }, 0.3f, 0.1f, 3},
        {"repeat none", [] { return Repeat::create(DelayTime::create(0.1f), 0); }, 0, thirtieth, 1},
        {"instant", [] { return CallFunc::create([] {}); }, 0, thirtieth, 1},
        {"zero interval", [] { return MoveBy::create(0, {1, 0}); }, 0, thirtieth, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        FiniteTimeAction* action = c.make();
        EXPECT_NEAR(action->getDuration(), c.duration, 1e-6f);
        node->runAction(action);
        int frames = 0;
        // The cap turns an action that does not end into a wrong frame count instead of an endless
        // loop.
        while (node->getNumberOfRunningActions() > 0 && frames < 100) {
            stepFrames(1, c.dt);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        node->removeFromParent();
    }
}

TEST_F(IntervalActionsTest, FadesChangeOpacityFromWhereTheyStart)
{
    struct Case {
        const char* name;
        uint8_t start;
        std::function<Action*()> make;
        // The opacity after 0.25 s. That is a quarter of the one-second fades but half of the 0.5
        // s fade, hence 150 between 200 and 100. Values are rounded to the nearest: 63.75 becomes
        // 64 and 191.25 becomes 191.
        uint8_t afterQuarter;
        uint8_t atEnd;
    };
    const Case cases[] = {
        {"fade out", 255, [] { return FadeOut::create(1); }, 191, 0},
        {"fade in", 0, [] { return FadeIn::create(1); }, 64, 255},
        {"fade to", 200, [] { return FadeTo::create(0.5f, 100); }, 150, 100},
        {"fade out reversed", 0, [] { return FadeOut::create(1)->reverse(); }, 64, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        // Set before the action starts, because FadeTo takes its starting opacity from the node.
        node->setOpacity(c.start);
        node->runAction(c.make());
        stepFrames(2, 0.125f);
        EXPECT_EQ(node->getOpacity(), c.afterQuarter);
        // Brings the total to 1.25 s, past the end of each fade, so the final value must also hold
        // afterwards.
        stepFrames(8, 0.125f);
        EXPECT_EQ(node->getOpacity(), c.atEnd);
        node->removeFromParent();
    }
}

TEST_F(IntervalActionsTest, ReversedActionsRetraceTheirPath)
{
    struct Case {
        const char* name;
        std::function<FiniteTimeAction*()> make;
        // The position after 1.5 s, half of the way back. For the eased hop it is 30 * (1 - 2^-5)
        // = 29.0625, the same height as halfway up.
        Vec2 halfway;
    };
    // Each runs forward for 1 s from (0, 0), then reversed for 1 s; it must end where it began.
    const Case cases[] = {
        {"move", [] { return MoveBy::create(1, {100, 20}); }, {50, 10}},
        {"jump", [] { return JumpBy::create(1, {100, 0}, 30, 1); }, {50, 30}},
        {"sequence", [] { return Sequence::create({MoveBy::create(0.5f, {40, 0}), MoveBy::create(0.5f, {0, 40})}); }, {40, 0}},
        // The shorter move of a spawn starts late when reversed, so both end together.
        {"spawn", [] { return Spawn::create({MoveBy::create(1, {100, 0}), MoveBy::create(0.5f, {0, 50})}); }, {50, 50}},
        // A hop that rises with ease-out comes down with ease-in.
        {"eased", [] { return EaseExponentialOut::create(MoveBy::create(1, {0, 30})); }, {0, 29.0625f}},
        {"repeat", [] { return Repeat::create(MoveBy::create(0.25f, {10, 0}), 4); }, {20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        FiniteTimeAction* forward = c.make();
        FiniteTimeAction* backward = forward->reverse();
        // Checked first because Sequence refuses a list that contains a null action.
        ASSERT_NE(backward, nullptr);
        EXPECT_FLOAT_EQ(backward->getDuration(), forward->getDuration());
        // The reversed action does not know where the forward one began. It undoes the same
        // distances, so it has to follow directly on the forward run.
        node->runAction(Sequence::create({forward, backward}));
        stepFrames(12, 0.125f);
        EXPECT_NEAR(node->getPositionX(), c.halfway.x, 1e-3f) << "halfway back";
        EXPECT_NEAR(node->getPositionY(), c.halfway.y, 1e-3f) << "halfway back";
        stepFrames(4, 0.125f);
        EXPECT_NEAR(node->getPositionX(), 0, 1e-3f);
        EXPECT_NEAR(node->getPositionY(), 0, 1e-3f);
        node->removeFromParent();
    }
}

TEST_F(IntervalActionsTest, ActionsThatDependOnTheirStartHaveNoReverse)
{
    engine::LogCapture logs;
    EXPECT_EQ(MoveTo::create(1, {1, 1})->reverse(), nullptr);
    EXPECT_EQ(JumpTo::create(1, {1, 1}, 5, 1)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1, 9)->reverse(), nullptr);
    // One child without a reverse makes the whole sequence irreversible. The total of 4 messages
    // means that this case logs the text once.
    EXPECT_EQ(Sequence::create({DelayTime::create(1), MoveTo::create(1, {1, 1})})->reverse(), nullptr);
    EXPECT_EQ(logs.count("reverse is not supported"), 4u);
}

TEST_F(IntervalActionsTest, SequencesRunChildrenOneAfterAnotherAndInstantsWhenReached)
{
    Strings log;
    Node* node = addNode();
    node->runAction(Sequence::create({ProbeAction::create(0.5f, &log, "a"),
                                      CallFunc::create([&log] { log.push_back("call"); }),
                                      ProbeAction::create(0.5f, &log, "b")}));
    // Four frames cover the full second and the fifth shows that nothing follows.
    stepFrames(5, 0.25f);
    // The frame that ends "a" also runs the callback and starts "b". No time is left over at that
    // point, so the first update of "b" has progress 0.
    EXPECT_EQ(log, (Strings{"a start", "a update 0.5", "a update 1", "a stop", "call", "b start", "b update 0",
                            "b update 0.5", "b update 1", "b stop"}));
}

TEST_F(IntervalActionsTest, SpawnsStopEachChildWhenItsOwnTimeIsUp)
{
    Strings log;
    Node* node = addNode();
    node->runAction(Spawn::create({ProbeAction::create(0.5f, &log, "a"), ProbeAction::create(1, &log, "b")}));
    stepFrames(5, 0.25f);
    // Both children start before either is updated, and within a frame they are updated in list
    // order. "a" is stopped in the second frame, before that frame's update of "b", and gets no
    // calls while "b" plays on.
    EXPECT_EQ(log, (Strings{"a start", "b start", "a update 0.5", "b update 0.25", "a update 1", "a stop",
                            "b update 0.5", "b update 0.75", "b update 1", "b stop"}));
}

TEST_F(IntervalActionsTest, RepeatsRestartTheirActionAndCarryTheTimeOver)
{
    Strings log;
    Node* node = addNode();
    node->runAction(Repeat::create(ProbeAction::create(0.5f, &log), 2));
    stepFrames(5, 0.25f);
    // A pass that ends exactly on a frame starts the next one at once with progress 0. After the
    // last pass there is a stop but no new start.
    EXPECT_EQ(log, (Strings{"start", "update 0.5", "update 1", "stop", "start", "update 0", "update 0.5", "update 1",
                            "stop"}));

    log.clear();
    node->runAction(RepeatForever::create(ProbeAction::create(0.5f, &log)));
    // The first frame gives 0.3 / 0.5 = 0.6. The second brings the total to 0.6 s, so the pass
    // ends and the remaining 0.1 s opens the next at 0.1 / 0.5 = 0.2. The final stop in the log
    // comes from stopAllActions.
    stepFrames(2, 0.3f);
    node->stopAllActions();
    EXPECT_EQ(log, (Strings{"start", "update 0.6", "update 1", "stop", "start", "update 0.2", "stop"}));
}

TEST_F(IntervalActionsTest, RemovingACompositeStopsOnlyTheChildThatRuns)
{
    Strings log;
    Node* node = addNode();
    node->runAction(Sequence::create({ProbeAction::create(0.5f, &log, "a"), ProbeAction::create(0.5f, &log, "b")}));
    // Stops at 0.75 s, halfway through "b". The removal must stop "b" without a second stop for
    // "a", which has already ended.
    stepFrames(3, 0.25f);
    node->stopAllActions();
    EXPECT_EQ(log, (Strings{"a start", "a update 0.5", "a update 1", "a stop", "b start", "b update 0",
                            "b update 0.5", "b stop"}));
}

TEST_F(IntervalActionsTest, ClonesRunIndependently)
{
    Node* first = addNode();
    Node* second = addNode();
    RefPtr<Sequence> original(Sequence::create({MoveBy::create(0.5f, {10, 0}), JumpBy::create(0.5f, {10, 0}, 8, 1)}));
    first->runAction(original.get());
    stepFrames(4, 0.125f);
    // Cloned while the original is halfway, yet the clone has to begin with the first move: 0.5 s
    // later it stands at 10 while the original has reached 20.
    second->runAction(original->clone());
    stepFrames(4, 0.125f);

    EXPECT_NEAR(first->getPositionX(), 20, 1e-3f);
    EXPECT_NEAR(first->getPositionY(), 0, 1e-3f);
    EXPECT_NEAR(second->getPositionX(), 10, 1e-3f);
}

TEST_F(IntervalActionsTest, MovesAddUpWithOtherMovesOfTheSameNode)
{
    Node* node = addNode();
    node->runAction(MoveBy::create(1, {100, 0}));
    // A jump over no distance adds just an arc in y, which is back at 0 when it lands.
    node->runAction(JumpBy::create(1, {0, 0}, 20, 1));
    stepFrames(4, 0.125f);
    // A shift made from outside halfway through must survive. Actions that wrote positions
    // computed from their start would erase it, so moves and jumps have to add to the current
    // position.
    node->setPosition(node->getPosition() + Vec2(0, 5));
    stepFrames(4, 0.125f);

    EXPECT_NEAR(node->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 5, 1e-3f);
}

TEST_F(IntervalActionsTest, CompositesRefuseMissingActions)
{
    engine::LogCapture logs;
    EXPECT_EQ(Sequence::create({}), nullptr);
    // A null anywhere in the list refuses the whole composite, so no shortened sequence is made.
    EXPECT_EQ(Sequence::create({DelayTime::create(1), nullptr}), nullptr);
    EXPECT_EQ(Spawn::create({nullptr}), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    // Repeating an action of no duration would use up no time, so a step could never finish its
    // passes.
    EXPECT_EQ(RepeatForever::create(DelayTime::create(0)), nullptr);
    EXPECT_EQ(EaseExponentialIn::create(nullptr), nullptr);
    // One message for each of the six refusals above.
    EXPECT_EQ(logs.lines().size(), 6u);
}
