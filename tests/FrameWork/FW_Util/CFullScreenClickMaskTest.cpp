/*
 * Checks a mask that covers the screen, takes touches before the node beneath it and passes the
 * end point to a script handler. The fixture records handler calls as text and counts in
 * beneathHeard what got through. The background tests read pixels over a white backdrop.
 */
#include "DisplayFixture.h"

#include "FrameWork/FW_Util/CFullScreenClickMask.h"

#include <gtest/gtest.h>

using engine::Vec2;
using testsupport::rgbNear;

namespace {

class CFullScreenClickMaskTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        addBackdrop({255, 255, 255, 255});
        addClaimingNodeBeneath();
        mask = CFullScreenClickMask::create();
        ASSERT_NE(mask, nullptr);
        scene()->addChild(mask);
        stepFrame();
    }

    CFullScreenClickMask* mask = nullptr;
};

TEST_F(CFullScreenClickMaskTest, ClaimsEveryTouchAndReportsWhereItEnded)
{
    // Without a handler a tap is still accepted and simply reports nothing. The log capture starts
    // after this tap, so it counts only the two that follow.
    EXPECT_EQ(mask->getClickHandler(), 0);
    tap(Vec2(10, 10));
    EXPECT_TRUE(calls().empty());

    mask->setClickFun(recordingHandler("click"));
    engine::LogCapture log;
    tap(Vec2(30, 40));
    tap(Vec2(190, 140));
    EXPECT_EQ(beneathHeard, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"click 30 40", "click 190 140"}));
    EXPECT_EQ(log.count(">>>CFullScreenClickMask::ccTouchEnded"), 2u);
}

TEST_F(CFullScreenClickMaskTest, OffStageOrSwitchedOffItLetsTouchesThrough)
{
    // beneathHeard adds up over the test: it rises when the mask is off or removed, and stays when
    // the mask is on.
    mask->setTouchenabled(false);
    tap(Vec2(30, 40));
    EXPECT_EQ(beneathHeard, 1);
    mask->setTouchenabled(true);
    tap(Vec2(30, 40));
    EXPECT_EQ(beneathHeard, 1);
    mask->removeFromParent();
    tap(Vec2(30, 40));
    EXPECT_EQ(beneathHeard, 2);
}

TEST_F(CFullScreenClickMaskTest, TheBlackBackgroundShowsOnlyWhenAskedForAndFollowsTheOpacity)
{
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100.5f, 75.5f), {255, 255, 255, 255}));
    mask->setBgBlack();
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100.5f, 75.5f), {0, 0, 0, 255}));
    // Both at 128, and the background's cascades through the mask's: 64 is shown.
    mask->setOpacity(128);
    EXPECT_EQ(mask->getOpacity(), 128);
    EXPECT_EQ(mask->getBackground()->getOpacity(), 128);
    // 128 x 128 / 255 is about 64, and black at 64 over white leaves 255 - 64 = 191.
    EXPECT_EQ(mask->getBackground()->getDisplayedOpacity(), 64);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100.5f, 75.5f), {191, 191, 191, 255}, 3));
    mask->setBgNormal();
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100.5f, 75.5f), {255, 255, 255, 255}));
}

} // namespace
