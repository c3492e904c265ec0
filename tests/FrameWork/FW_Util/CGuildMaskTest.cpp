/*
 * Checks a mask that dims the screen except for one hole and lets touches through only there. A
 * test sets the hole, then switches touch handling on, because setting a mask switches it off.
 * Taps are judged by beneathHeard, which counts those that reached the node below, and by the
 * calls recorded from script handlers. Dimming is read from pixels over a white backdrop.
 */
#include "DisplayFixture.h"

#include "FrameWork/FW_Util/CGuildMask.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptObjects.h"

#include <gtest/gtest.h>
#include <lua.hpp>

using engine::Color4B;
using engine::Rect;
using engine::Vec2;
using testsupport::rgbNear;

namespace {

// The mask over a white backdrop and a node beneath it that claims every touch reaching it.
class CGuildMaskTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        addBackdrop({255, 255, 255, 255});
        addClaimingNodeBeneath();
        // Made with new, so init has to be called by hand before the mask joins the scene.
        mask = new CGuildMask();
        mask->autorelease();
        ASSERT_TRUE(mask->init());
        scene()->addChild(mask);
        stepFrame();
    }

    CGuildMask* mask = nullptr;
};

TEST_F(CGuildMaskTest, DimsTheScreenByHalfAndTheHoleByAQuarter)
{
    // Width, height, then the lower left corner: the hole covers x 20 to 60 and y 20 to 50. White
    // shows there at 3/4, which is 191, and elsewhere at half, 128. The point at 61.5 is just past
    // the right edge.
    mask->setRectMask(40, 30, Vec2(20, 20));
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(35.5f, 30.5f), {191, 191, 191, 255}, 3));
    EXPECT_TRUE(rgbNear(pixelAtDesign(100.5f, 100.5f), {128, 128, 128, 255}, 3));
    EXPECT_TRUE(rgbNear(pixelAtDesign(61.5f, 30.5f), {128, 128, 128, 255}, 3));
    ASSERT_EQ(mask->getHoleRects().size(), 1u);
    EXPECT_EQ(mask->getHoleRects()[0], Rect(20, 20, 40, 30));
}

TEST_F(CGuildMaskTest, TouchesPassOnlyInsideTheHoleAndEveryTouchReachesTheHandlersInWorldCoordinates)
{
    // Registered in the order b, a to show that the calls follow the names and not the
    // registration.
    mask->RegistScripttouchBegan("b", recordingHandler("b"));
    mask->RegistScripttouchBegan("a", recordingHandler("a"));
    mask->RegistScripttouchEnd("end", recordingHandler("end"));
    mask->setRectMask(40, 30, Vec2(20, 20));
    mask->setTouchenabled(true);
    engine::LogCapture log;

    tap(Vec2(30, 40));
    EXPECT_EQ(beneathHeard, 1);
    tap(Vec2(100, 100));
    EXPECT_EQ(beneathHeard, 1);
    // Names in byte order; world coordinates through the camera have their origin at the top-left.
    // A touch the mask lets through ends beneath it, not at the mask.
    EXPECT_EQ(calls(), (std::vector<std::string>{"a 30 110", "b 30 110", "a 100 50", "b 100 50", "end 100 50"}));
    // Two taps with two handlers each make four began lines, one for each handler called.
    EXPECT_EQ(log.count(">>>CGuildMask::ccTouchBegan"), 4u);
    EXPECT_EQ(log.count(">>>CGuildMask::ccTouchEnded"), 1u);
}

TEST_F(CGuildMaskTest, EveryMaskCallLeavesOneHoleAndTouchHandlingOff)
{
    mask->setRectMask(40, 30, Vec2(20, 20));
    mask->setTouchenabled(true);
    // The second call replaces the first hole; the old spot must be dimmed again below.
    mask->setRectMask(20, 20, Vec2(120, 80));
    EXPECT_FALSE(mask->isTouchHandlingOn());
    ASSERT_EQ(mask->getHoleRects().size(), 1u);
    EXPECT_EQ(mask->getHoleRects()[0], Rect(120, 80, 20, 20));
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(35.5f, 30.5f), {128, 128, 128, 255}, 3));
    EXPECT_TRUE(rgbNear(pixelAtDesign(130.5f, 90.5f), {191, 191, 191, 255}, 3));

    // Without touch handling nothing is claimed, wherever the touch is.
    tap(Vec2(100, 20));
    EXPECT_EQ(beneathHeard, 1);
    mask->setTouchenabled(true);
    // The same point twice, outside the new hole: it passed while handling was off and is claimed
    // now. (125, 85) lies in the hole, which covers 120 to 140 and 80 to 100, and passes.
    tap(Vec2(100, 20));
    EXPECT_EQ(beneathHeard, 1);
    tap(Vec2(125, 85));
    EXPECT_EQ(beneathHeard, 2);
}

TEST_F(CGuildMaskTest, WithoutAHoleEveryTouchIsClaimed)
{
    // Clearing to the dim colour leaves no hole, so even a tap in the corner is held back.
    mask->clear(CGuildMask::kDimColor);
    mask->setTouchenabled(true);
    tap(Vec2(30, 40));
    tap(Vec2(199, 1));
    EXPECT_EQ(beneathHeard, 0);
}

TEST_F(CGuildMaskTest, AZeroSizedHoleLetsNoTouchThrough)
{
    // A real hole first, so that the empty list shows the zero width call removed it. The tap is
    // inside that earlier hole and must be claimed.
    mask->setRectMask(40, 30, Vec2(20, 20));
    mask->setRectMask(0, 30, Vec2(20, 20));
    EXPECT_TRUE(mask->getHoleRects().empty());
    mask->setTouchenabled(true);
    tap(Vec2(30, 40));
    EXPECT_EQ(beneathHeard, 0);
}

TEST_F(CGuildMaskTest, NodeMaskCutsAHoleTheSizeTheNodeIsDrawnAt)
{
    auto* parent = engine::Node::create();
    parent->setScale(2);
    auto* target = engine::Node::create();
    target->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(target);
    scene()->addChild(parent);

    mask->setCCNodeMask(Vec2(100, 75), target, 20, 10);
    ASSERT_EQ(mask->getHoleRects().size(), 1u);
    // The parent's scale doubles 20 x 10 to 40 x 20. The corner is the given point less half of
    // the unscaled size: 100 - 10 = 90 and 75 - 5 = 70.
    EXPECT_EQ(mask->getHoleRects()[0], Rect(90, 70, 40, 20));
    stepFrame();
    // x = 110.5 would be outside a hole of the unscaled width, which would end at 110.
    EXPECT_TRUE(rgbNear(pixelAtDesign(110.5f, 80.5f), {191, 191, 191, 255}, 3));
    EXPECT_TRUE(rgbNear(pixelAtDesign(85.5f, 80.5f), {128, 128, 128, 255}, 3));

    // A null node gives no hole, and the previous one is gone as well.
    mask->setCCNodeMask(Vec2(100, 75), nullptr, 20, 10);
    EXPECT_TRUE(mask->getHoleRects().empty());
}

TEST_F(CGuildMaskTest, UnregisteredHandlersAreNotCalled)
{
    mask->RegistScripttouchBegan("a", recordingHandler("a"));
    mask->RegistScripttouchEnd("end", recordingHandler("end"));
    mask->UnregistScripttouchBegan("a");
    mask->UnregistScripttouchEnd("end");
    // With no hole the mask claims the tap, so both handlers would have been called had they still
    // been registered.
    mask->setTouchenabled(true);
    tap(Vec2(30, 40));
    EXPECT_TRUE(calls().empty());
}

TEST_F(CGuildMaskTest, DestroyTakesTheMaskOffAndDropsItsHandlers)
{
    mask->RegistScripttouchBegan("a", recordingHandler("a"));
    mask->setTouchenabled(true);
    // Holds a reference, since destory takes the mask off its parent and the test goes on reading
    // it.
    const engine::RefPtr<CGuildMask> kept(mask);
    mask->destory();
    EXPECT_EQ(mask->getParent(), nullptr);
    EXPECT_FALSE(mask->isTouchHandlingOn());
    tap(Vec2(30, 40));
    // The destroyed mask claims nothing, so the tap reaches the node beneath.
    EXPECT_EQ(beneathHeard, 1);
    EXPECT_TRUE(calls().empty());
    // A mask call after destroying it does nothing harmful.
    mask->setRectMask(10, 10, Vec2(0, 0));
    EXPECT_TRUE(mask->getHoleRects().empty());
}

TEST_F(CGuildMaskTest, AHandlerMayDestroyTheMaskWhileItIsCalled)
{
    lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    // Puts the mask into a Lua global, so that the handler can destroy it from script in the
    // middle of the touch dispatch.
    engine::pushObject(L, mask);
    lua_setglobal(L, "guideMask");
    const int handler = run("return CLuaFunction:create(function() guideMask:destory() end)");
    mask->RegistScripttouchBegan("a", handler);
    mask->setTouchenabled(true);
    const engine::RefPtr<CGuildMask> kept(mask);
    tap(Vec2(30, 40));
    // The touch is still claimed, although the mask left the scene during the call.
    EXPECT_EQ(beneathHeard, 0);
    EXPECT_EQ(mask->getParent(), nullptr);
    // One more frame has to run without trouble after the mask was removed during dispatch.
    stepFrame();
}

} // namespace
