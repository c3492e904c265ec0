/*
 * Runs actions on scene nodes through whole director frames and checks when the action manager
 * starts, steps, pauses, stops and releases them. Each test attaches actions to nodes, advances
 * time with stepFrames, then reads positions, action counts or a log that probe actions write. The
 * steps are binary fractions such as 0.25 s, so expected positions come out without rounding.
 * Several tests change the set of running actions from inside a callback, that is, while the
 * manager is still walking that set.
 */
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "tests/engine/actions/ActionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using actiontest::ProbeAction;
using engine::Action;
using engine::CallFunc;
using engine::DelayTime;
using engine::Director;
using engine::MoveBy;
using engine::Node;
using engine::RefPtr;
using engine::RepeatForever;
using engine::Sequence;
using engine::Speed;
using engine::Vec2;
using Strings = std::vector<std::string>;

namespace {

class ActionManagerTest : public actiontest::ActionTest {};

// Logs its own destruction.
struct WatchedNode : Node {
    // The flag belongs to the test and is written from the destructor, so it must outlive the
    // node.
    explicit WatchedNode(bool* destroyed) : _destroyed(destroyed) {}
    ~WatchedNode() override { *_destroyed = true; }
    bool* _destroyed;
};

// 100 units in one second: each frame of 0.25 s that reaches the action adds 25 to x.
MoveBy* slide() { return MoveBy::create(1, Vec2(100, 0)); }

} // namespace

TEST_F(ActionManagerTest, AnActionGetsFrameTimeFromTheFirstFrameAfterItStarted)
{
    Node* before = addNode();
    Node* during = addNode();
    // Started outside a frame, so the next frame's 0.25 s counts in full and x becomes 25. The
    // other move starts inside that frame and gets its first 25 one frame later.
    before->runAction(slide());
    // Game code starting an action inside a frame: the action manager has already run in it.
    scene()->scheduleOnce([during](float) { during->runAction(slide()); }, 0, "start");

    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(before->getPositionX(), 25);
    EXPECT_FLOAT_EQ(during->getPositionX(), 0);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(before->getPositionX(), 50);
    EXPECT_FLOAT_EQ(during->getPositionX(), 25);
}

TEST_F(ActionManagerTest, AnActionStartedByAnotherDuringThePassWaitsForTheNextPass)
{
    Node* first = addNode();
    Node* second = addNode();
    // The callback runs within the manager's pass and gives a first action to a node that had
    // none. That new entry must be counted at once but not stepped in the same pass.
    first->runAction(CallFunc::create([second] { second->runAction(slide()); }));

    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(second->getPositionX(), 0);
    EXPECT_EQ(second->getNumberOfRunningActions(), 1u);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(second->getPositionX(), 25);
}

TEST_F(ActionManagerTest, FinishedActionsAreStoppedOnceAndReleased)
{
    Strings log;
    Node* node = addNode();
    RefPtr<ProbeAction> probe(ProbeAction::create(0.5f, &log));
    node->runAction(probe.get());
    EXPECT_EQ(probe->getReferenceCount(), 3u);  // ours, the pool's and the manager's

    // The first frame brings progress 0.5 and the second brings 1 and the stop. The third shows
    // that nothing more is logged, and by then the pool and the manager have let go, leaving the
    // reference held by probe.
    stepFrames(3, 0.25f);
    EXPECT_EQ(log, (Strings{"start", "update 0.5", "update 1", "stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_EQ(probe->getTarget(), nullptr);
    EXPECT_EQ(probe->getOriginalTarget(), node);
}

TEST_F(ActionManagerTest, PausedTargetsKeepTheirActionsWithoutTime)
{
    Node* paused = addNode();
    Node* running = addNode();
    paused->runAction(slide());
    running->runAction(slide());
    auto* manager = Director::getInstance()->getActionManager();

    manager->pauseTarget(paused);
    stepFrames(2, 0.25f);
    EXPECT_TRUE(manager->isTargetPaused(paused));
    EXPECT_FLOAT_EQ(paused->getPositionX(), 0);
    EXPECT_FLOAT_EQ(running->getPositionX(), 50);

    // Time spent paused is not made up: after the resume one frame moves the node by 25, not by
    // the 75 of all three frames.
    manager->resumeTarget(paused);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(paused->getPositionX(), 25);
}

TEST_F(ActionManagerTest, ActionsFollowTheNodesLifeOnStage)
{
    Node* node = Node::create();
    node->runAction(slide());
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0) << "off stage the action waits";

    scene()->addChild(node);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);

    node->pause();
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
    node->resume();

    // This reference carries the node over the gap between leaving the scene and being added
    // again. It is given back once the scene holds the node.
    node->retain();
    node->removeFromParentAndCleanup(false);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25) << "removed without clean-up: paused";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    scene()->addChild(node);
    node->release();
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);

    // Removal with clean-up drops both the scene's hold and the actions, so the test needs its own
    // reference to read the count afterwards.
    RefPtr<Node> kept(node);
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "clean-up stops them";
}

TEST_F(ActionManagerTest, ActionsShareTheSchedulersTimeScaleAndTheDirectorsPause)
{
    Node* node = addNode();
    node->runAction(slide());
    auto* director = Director::getInstance();

    director->pause();
    stepFrames(2, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    director->resume();

    // A frame of 0.125 s at scale 2 gives the action 0.25 s, hence 25 units.
    director->getScheduler()->setTimeScale(2);
    stepFrames(1, 0.125f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
}

TEST_F(ActionManagerTest, ActionsAreFoundAndStoppedByTag)
{
    Node* node = addNode();
    Speed* speed = Speed::create(RepeatForever::create(slide()), 1);
    speed->setTag(255);
    Action* firstDelay = DelayTime::create(5);
    Action* secondDelay = DelayTime::create(5);
    firstDelay->setTag(7);
    secondDelay->setTag(7);
    node->runAction(firstDelay);
    node->runAction(speed);
    node->runAction(secondDelay);

    EXPECT_EQ(node->getActionByTag(255), speed);
    EXPECT_EQ(node->getActionByTag(7), firstDelay);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    // Removes one match, the earliest added, so the same lookup then finds secondDelay.
    // stopAllActionsByTag removes whatever matches remain.
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), secondDelay);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    node->stopAllActionsByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAction(speed);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, AnActionRunsOnOneNodeAtATime)
{
    Node* first = addNode();
    Node* second = addNode();
    MoveBy* move = slide();
    MoveBy* inner = slide();
    first->runAction(move);
    // Here inner reaches the node through its sequence, not by a runAction of its own, and must
    // still count as running when the second node asks for it.
    first->runAction(Sequence::create({inner}));
    engine::LogCapture logs;
    second->runAction(move);
    first->runAction(move);
    second->runAction(inner);

    EXPECT_EQ(logs.count("already running"), 3u);
    EXPECT_EQ(first->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(second->getNumberOfRunningActions(), 0u);
    stepFrames(1, 0.25f);
    // The move and the sequence's inner move each add 25. A refused start that still took effect
    // would change this sum.
    EXPECT_FLOAT_EQ(first->getPositionX(), 50);
}

TEST_F(ActionManagerTest, ACallbackMayStopEveryActionOfItsOwnNode)
{
    Strings log;
    Node* node = addNode();
    // The callback comes first in the pass, so "beside" has started but is stopped before its
    // first update. The rest of the sequence must not go on either, so "after" logs nothing.
    node->runAction(Sequence::create({CallFunc::create([node] { node->stopAllActions(); }),
                                      ProbeAction::create(1, &log, "after")}));
    node->runAction(ProbeAction::create(1, &log, "beside"));

    stepFrames(2, 0.25f);
    EXPECT_EQ(log, (Strings{"beside start", "beside stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, ACallbackMayStopActionsOfANodeLaterInThePass)
{
    Strings log;
    Node* first = addNode();
    Node* second = addNode();
    // The first node is stepped before the second, so the probe is stopped in the pass that would
    // have given it its first update.
    first->runAction(CallFunc::create([second] { second->stopAllActions(); }));
    second->runAction(ProbeAction::create(1, &log));

    stepFrames(2, 0.25f);
    EXPECT_EQ(log, (Strings{"start", "stop"}));
}

TEST_F(ActionManagerTest, ACallbackMayTakeItsNodeOffTheStage)
{
    Strings log;
    bool destroyed = false;
    auto* node = new WatchedNode(&destroyed);
    scene()->addChild(node);
    // Gives up the reference from new, which leaves the scene as the owner. The callback's
    // removeFromParent therefore ends the node's life while one of its own actions is still
    // executing, and the deletion has to wait for the pass to end.
    node->release();
    node->runAction(Sequence::create({DelayTime::create(0.25f), CallFunc::create([node] { node->removeFromParent(); }),
                                      ProbeAction::create(1, &log, "after")}));
    node->runAction(ProbeAction::create(1, &log, "beside"));

    stepFrames(1, 0.25f);
    EXPECT_TRUE(destroyed) << "released once the pass ended";
    EXPECT_EQ(log, (Strings{"beside start", "beside stop"}));
    // One more pass after the deletion, in which the manager must not touch the destroyed node.
    stepFrames(1, 0.25f);
}

TEST_F(ActionManagerTest, ACallbackMayStartActionsOnItsOwnNode)
{
    Node* node = addNode();
    // Unlike a start on another node, this adds to the list of actions being walked at that
    // moment. The finished callback leaves the count, so the one left is the slide.
    node->runAction(CallFunc::create([node] { node->runAction(slide()); }));

    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
}

TEST_F(ActionManagerTest, TheDirectorReleasesNodesThatStillRunActionsOffStage)
{
    bool destroyed = false;
    auto* node = new WatchedNode(&destroyed);
    node->runAction(RepeatForever::create(slide()));
    // The test no longer owns the node and no scene does. It stays alive because the manager holds
    // the targets of its actions, until the director is destroyed.
    node->release();
    EXPECT_FALSE(destroyed);

    Director::destroyInstance();
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionManagerTest, NodesKeepTheirOrderWhileOthersComeAndGo)
{
    Strings log;
    std::vector<Node*> nodes;
    // Each ticker logs its name once per 0.25 s, so a single frame of that length writes down the
    // order in which nodes are visited. The name is captured by value because the callback
    // outlives the parameter.
    const auto ticker = [&log](const std::string& name) {
        return RepeatForever::create(Sequence::create({DelayTime::create(0.25f), CallFunc::create([&log, name] {
                                                           log.push_back(name);
                                                       })}));
    };
    for (int i = 0; i < 8; ++i) {
        nodes.push_back(addNode());
        nodes.back()->runAction(ticker(std::to_string(i)));
    }
    // Leaves 1, 4 and 7, with gaps at the front and between survivors, so that removal which moved
    // a later node into a gap would show in the log.
    for (int i : {0, 2, 3, 5, 6})
        nodes[size_t(i)]->stopAllActions();
    // A node that lost its actions and gets a new one joins at the end instead of taking back its
    // old place, so it logs after 7.
    nodes[2]->runAction(ticker("2 again"));

    stepFrames(1, 0.25f);
    EXPECT_EQ(log, (Strings{"1", "4", "7", "2 again"}));
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 4u);
}
