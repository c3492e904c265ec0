/*
 * Draws plain coloured layers through the director and reads pixels back, so view layout and frame
 * stepping are judged by what reaches the frame. A test places layers in design units, steps a
 * frame, then samples in frame pixels or in design units. Design y grows upwards while frame rows
 * count from the top, so row 719 is the bottom of a 720-row frame. The last test measures time
 * instead, with busy waits placed in the update and visit phases.
 */
#include "engine/director/Director.h"
#include "engine/scene/LayerColor.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <chrono>

using engine::Color4B;
using engine::Director;
using engine::LayerColor;
using engine::ResolutionPolicy;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

class DirectorDrawingTest : public testsupport::GLTest {
protected:
    LayerColor* addLayer(Color4B color, float x, float y, float width, float height)
    {
        LayerColor* layer = LayerColor::create(color, width, height);
        layer->setPosition(x, y);
        scene()->addChild(layer);
        return layer;
    }
};

} // namespace

TEST_F(DirectorDrawingTest, DesignWidth960On1280x720FillsTheFrame)
{
    // Both axes scale by 4/3 (960 to 1280, 540 to 720), so nothing is cropped.
    useView(1280, 720, 960, 540, ResolutionPolicy::NO_BORDER);
    auto* director = Director::getInstance();
    EXPECT_EQ(director->getWinSize(), (engine::Size{960, 540}));
    EXPECT_EQ(director->getVisibleSize(), (engine::Size{960, 540}));
    EXPECT_EQ(director->getVisibleOrigin(), engine::Vec2::ZERO);

    addLayer(kRed, 480, 0, 480, 270);  // the lower-right quarter
    stepFrame();
    // The layer starts at column 480 * 4/3 = 640 and its top edge is at row 720 - 270 * 4/3 = 360.
    // The samples lie just inside and just outside these edges.
    EXPECT_TRUE(rgbNear(pixelAtFrame(641, 719), kRed));
    EXPECT_TRUE(rgbNear(pixelAtFrame(1279, 361), kRed));
    EXPECT_TRUE(rgbNear(pixelAtFrame(638, 719), kBlack));
    EXPECT_TRUE(rgbNear(pixelAtFrame(1279, 358), kBlack));
}

TEST_F(DirectorDrawingTest, NoBorderCropsTheOverflowOfAnotherAspect)
{
    // 960 x 640 design units scaled by 4/3 overflow the 720 rows: 50 units are cut at the bottom
    // and at the top.
    useView(1280, 720, 960, 640, ResolutionPolicy::NO_BORDER);
    auto* director = Director::getInstance();
    EXPECT_EQ(director->getWinSize(), (engine::Size{960, 640}));
    EXPECT_EQ(director->getVisibleSize(), (engine::Size{960, 540}));
    EXPECT_EQ(director->getVisibleOrigin(), (engine::Vec2{0, 50}));

    addLayer(kRed, 0, 0, 960, 50);      // cropped
    addLayer(kGreen, 0, 50, 960, 10);   // the bottom rows
    addLayer(kBlue, 0, 580, 960, 10);   // the top rows
    addLayer(kRed, 0, 590, 960, 50);    // cropped
    stepFrame();
    // Each band is 13.3 rows high.
    EXPECT_TRUE(rgbNear(pixelAtFrame(640, 719), kGreen));
    // Design y 50 to 60 covers rows 706.7 to 720, so row 708 is green and row 704 black. The blue
    // band covers rows 0 to 13.3 in the same way.
    EXPECT_TRUE(rgbNear(pixelAtFrame(640, 708), kGreen));
    EXPECT_TRUE(rgbNear(pixelAtFrame(640, 704), kBlack));
    EXPECT_TRUE(rgbNear(pixelAtFrame(640, 0), kBlue));
    EXPECT_TRUE(rgbNear(pixelAtFrame(640, 11), kBlue));
    EXPECT_TRUE(rgbNear(pixelAtFrame(640, 15), kBlack));
}

TEST_F(DirectorDrawingTest, StoppedAnimationDrawsNothingNew)
{
    LayerColor* layer = addLayer(kRed, 0, 0, 200, 150);
    stepFrame();
    const unsigned frames = Director::getInstance()->getTotalFrames();
    Director::getInstance()->stopAnimation();
    // Changed while stopped: the next step must leave the old red on screen, and the green appears
    // only after the restart.
    layer->setColor({0, 255, 0});
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), kRed));
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames);
    Director::getInstance()->startAnimation();
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), kGreen));
}

namespace {

// Spins on the steady clock until at least the given time has passed, so the lower bounds checked
// below hold.
void busyFor(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// A node whose visit takes its time, as a big scene's would.
class SlowVisitNode : public engine::Node {
public:
    void visit(engine::Renderer* renderer, const engine::Mat4& parent, uint32_t flags) override
    {
        // Waits within the visit itself, so the time counts towards that phase.
        busyFor(std::chrono::milliseconds(8));
        engine::Node::visit(renderer, parent, flags);
    }
};

} // namespace

// The frame's time is told by phase: the scheduler's updates and the visit land where they run.
TEST_F(DirectorDrawingTest, TheLastFrameIsTimedByPhase)
{
    useView(64, 64, 64, 64, ResolutionPolicy::NO_BORDER);
    auto* director = Director::getInstance();
    int owner = 0;
    // The address of owner is the key of this update; it is unscheduled at the end, before the
    // local goes away.
    director->getScheduler()->scheduleUpdate(&owner, 0, false, [](float) { busyFor(std::chrono::milliseconds(12)); });
    auto* slow = new SlowVisitNode();
    scene()->addChild(slow);
    // The scene holds its own reference from here on.
    slow->release();
    stepFrame();
    const Director::FramePhases& phases = director->getLastFramePhases();
    EXPECT_GE(phases.update, 0.012);
    EXPECT_GE(phases.visit, 0.008);
    EXPECT_GE(phases.gl, 0.0);
    // The whole frame may take longer than its phases together but not less; the small margin
    // allows for rounding.
    EXPECT_GE(director->getLastFrameSeconds() + 1e-6, phases.handOver + phases.update + phases.visit + phases.gl);
    director->getScheduler()->unscheduleUpdate(&owner);
}
