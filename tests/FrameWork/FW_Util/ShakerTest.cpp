/*
 * Runs the shake action on a node in a live scene, stepping the director by fixed time slices and
 * comparing the node's position with its start at (100, 100). The allowed offset grows linearly
 * with the elapsed share of the duration, up to the strength of each axis. Both running out and
 * being stopped must bring the node back exactly.
 */
#include "FrameWork/FW_Util/Shaker.h"

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using engine::Vec2;

namespace {

class ShakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        node = engine::Node::create();
        node->setPosition(100, 100);
        scene->addChild(node);
        // A fixed seed makes draws from the drand48 family repeat from run to run.
        srand48(7);
    }
    void TearDown() override
    {
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
    }
    static void frame(float dt) { engine::Director::getInstance()->stepFrame(dt); }

    engine::Scene* scene = nullptr;
    engine::Node* node = nullptr;
};

TEST_F(ShakerTest, EachFrameLandsWithinTheGrowingRangeAndTheEndPutsTheNodeBack)
{
    Shaker* shaker = Shaker::create(1, 10);
    ASSERT_NE(shaker, nullptr);
    EXPECT_EQ(shaker->getStrengthX(), 10);
    EXPECT_EQ(shaker->getStrengthY(), 10);
    node->runAction(shaker);
    float farthest = 0;
    bool left = false, right = false;
    // 29 of 30 frames keep the one-second action running; at frame 15 the range is 10 * 0.5 = 5.
    for (int i = 1; i <= 29; ++i) {
        frame(1.0f / 30);
        const float t = i / 30.0f;
        const Vec2 at = node->getPosition();
        SCOPED_TRACE(i);
        EXPECT_LE(std::fabs(at.x - 100), 10 * t + 1e-3f);
        EXPECT_LE(std::fabs(at.y - 100), 10 * t + 1e-3f);
        farthest = std::max(farthest, std::fabs(at.x - 100));
        left = left || at.x < 100;
        right = right || at.x > 100;
    }
    // Random in both directions, reaching well out as the range grows.
    EXPECT_TRUE(left && right);
    EXPECT_GT(farthest, 3);
    frame(1.0f / 30);
    // Thirty float steps of 1/30 may add up to slightly less than 1, so one more frame makes sure
    // the action has ended.
    frame(1.0f / 30);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ShakerTest, StrengthsApplyPerAxisAndStoppingEarlyPutsTheNodeBack)
{
    Shaker* shaker = Shaker::createWithStrength(2, 0, 6);
    node->runAction(shaker);
    for (int i = 0; i < 10; ++i) {
        frame(0.1f);
        EXPECT_EQ(node->getPositionX(), 100);
        // Each 0.1 s frame is 0.05 of the two seconds, so after ten frames y may be off by at most
        // 6 * 0.5 = 3.
        EXPECT_LE(std::fabs(node->getPositionY() - 100), 6 * 0.05f * float(i + 1) + 1e-3f);
    }
    // Half the duration is still left here, so the return comes from stopping and not from the
    // action's end.
    node->stopAction(shaker);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
}

TEST_F(ShakerTest, ACopyShakesAsHardForAsLong)
{
    Shaker* shaker = Shaker::createWithStrength(0.5f, 3, 4);
    Shaker* copy = shaker->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 0.5f);
    EXPECT_EQ(copy->getStrengthX(), 3);
    EXPECT_EQ(copy->getStrengthY(), 4);
    EXPECT_EQ(shaker->reverse()->getStrengthY(), 4);
}

} // namespace
