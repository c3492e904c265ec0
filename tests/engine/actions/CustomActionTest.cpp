/*
 * Derives two actions from ActionInterval and checks the calls a custom action receives: its
 * start, each progress value and its stop. One turns progress back into elapsed time and
 * integrates a fall from it; the other displaces its target and restores it when stopped. Together
 * they show that such an action works inside a sequence, when it finishes and when it is removed
 * early.
 */
#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"
#include "tests/engine/actions/ActionFixture.h"

#include <gtest/gtest.h>

#include <vector>

using engine::ActionInterval;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

class CustomActionTest : public actiontest::ActionTest {};

// Falls under gravity from progress alone, as timed effects do: it keeps the previous and the
// current elapsed time and integrates the step between them.
class FallAction : public ActionInterval {
public:
    static FallAction* create(float duration, float gravity)
    {
        auto* action = new FallAction();
        action->initWithDuration(duration);
        action->_gravity = gravity;
        action->autorelease();
        return action;
    }
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        // Cleared at each start, because a repeated play would otherwise begin with the old
        // elapsed time and compute a negative step.
        _previous = _current = 0;
        _speed = 0;
        ++starts;
    }
    void update(float progress) override
    {
        // The step is the difference of two elapsed times: progress 0.5 of 0.5 s after progress 0
        // gives 0.25 s. An update with progress 0 has a step of 0 and moves nothing.
        _previous = _current;
        _current = progress * getDuration();
        const float dt = _current - _previous;
        _speed += _gravity * dt;
        getTarget()->setPositionY(getTarget()->getPositionY() + _speed * dt);
        progresses.push_back(progress);
    }

    int starts = 0;
    std::vector<float> progresses;

private:
    float _gravity = 0;
    float _previous = 0, _current = 0, _speed = 0;
};

// Moves its target away while it runs and puts it back when it stops, however it stops.
class NudgeAction : public ActionInterval {
public:
    static NudgeAction* create(float duration)
    {
        auto* action = new NudgeAction();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        // Taken at the start and not at creation, so moves made before the action runs are kept.
        _start = target->getPosition();
    }
    // Sets the position from the remembered start, so it replaces what other actions did to the
    // node in the meantime.
    void update(float progress) override { getTarget()->setPosition(_start + Vec2(10 * progress, 0)); }
    void stop() override
    {
        // Must come before the base call, after which the action has no target.
        getTarget()->setPosition(_start);
        ActionInterval::stop();
    }

private:
    Vec2 _start;
};

} // namespace

TEST_F(CustomActionTest, ADerivedActionGetsItsStartEveryProgressStepAndTheEnd)
{
    Node* node = addNode();
    engine::RefPtr<FallAction> fall(FallAction::create(0.5f, -1000));
    // The delay ends exactly with the first frame, so the fall starts in that frame with progress
    // 0. The next two frames bring 0.5 and 1, and the fourth adds nothing.
    node->runAction(Sequence::create({DelayTime::create(0.25f), fall.get()}));
    stepFrames(4, 0.25f);

    EXPECT_EQ(fall->starts, 1);
    EXPECT_EQ(fall->progresses, (std::vector<float>{0, 0.5f, 1}));
    // Two steps of 0.25 s: speed -250 then -500, so -62.5 and then -125 more.
    EXPECT_FLOAT_EQ(node->getPositionY(), -187.5f);
    EXPECT_EQ(fall->getTarget(), nullptr);
}

TEST_F(CustomActionTest, ADerivedStopRunsWhenTheActionEndsOrIsRemoved)
{
    Node* finished = addNode();
    Node* removed = addNode();
    finished->runAction(NudgeAction::create(0.5f));
    removed->runAction(NudgeAction::create(0.5f));
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(removed->getPositionX(), 5);

    removed->stopAllActions();
    // Read without stepping a frame: the removal calls stop directly.
    EXPECT_FLOAT_EQ(removed->getPositionX(), 0);
    stepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(finished->getPositionX(), 0);
    EXPECT_EQ(finished->getNumberOfRunningActions(), 0u);
}
