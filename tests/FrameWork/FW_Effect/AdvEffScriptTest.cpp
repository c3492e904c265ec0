/*
 * Drives the advanced effect and parallax managers from Lua through run, then checks the outcome
 * from C++ on the same singletons. SetUp composes effect 1 and stores the manager in the script
 * global adv, which the effect test's scripts reuse.
 */
#include "AdvEffFixture.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CAdvEffect.h"
#include "FrameWork/FW_Effect/CParallaxDataMgr.h"
#include "FrameWork/FW_Effect/ParallaxLayer.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "engine/scene/ParallaxNode.h"

namespace {

class AdvEffScriptTest : public AdvEffFixture {
protected:
    void SetUp() override
    {
        AdvEffFixture::SetUp();
        compose(1, {node(0, 1000), node(250, 500)});
        run("adv = CAdvEffMgr:getInstance()");
    }

    void TearDown() override
    {
        // Singletons outlive a test, so the parallax data made by one test must not reach the
        // next.
        CParallaxDataMgr::destroyInstance();
        AdvEffFixture::TearDown();
    }
};

TEST_F(AdvEffScriptTest, ScriptsStartLookUpAndEndAdvancedEffects)
{
    EXPECT_EQ(run("return adv:StartAdvEff(1, 10, 20)"), 16777216);
    // The script gave only an id and a position, so direction 2, no looping and layer 2 are the
    // defaults.
    const CAdvEffect* first = adv().GetEffect(16777216);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDir(), 2);
    EXPECT_FALSE(first->IsLoop());
    EXPECT_EQ(first->getParent(), CLayerManager::instance()->GetLayer(2));

    // The fifth argument comes back as the direction, and the new effect gets the next id.
    EXPECT_EQ(run("return adv:StartAdvEff(1, 10, 20, 0, 6, true, 3, 2, false)"), 16777217);
    EXPECT_EQ(adv().GetEffect(16777217)->GetDir(), 6);
    // A failed start returns -1: 42 was never composed, and the second call passes nil as the
    // object to attach to.
    EXPECT_EQ(run("return adv:StartAdvEff(42, 0, 0)"), -1);
    EXPECT_EQ(run("return adv:StartAdvEffAttach(1, nil, 0, 0)"), -1);

    // The "and 1 or 0" idiom turns a Lua boolean into a number that the expectation can compare.
    EXPECT_EQ(run("return adv:HasEffect(16777216) and 1 or 0"), 1);
    EXPECT_EQ(run("return adv:GetEffect(16777216) ~= nil and 1 or 0"), 1);
    EXPECT_EQ(run("return adv:GetDataMgr():GetData(1):GetNodeCount()"), 2);
    run("adv:EndAdvEff(16777216)");
    EXPECT_FALSE(adv().HasEffect(16777216));
    run("adv:ClearAllAdvEff()");
    EXPECT_EQ(adv().GetRunningCount(), 0u);
}

TEST_F(AdvEffScriptTest, ScriptsShowAParallaxBackground)
{
    EXPECT_EQ(run("local p = CParallaxDataMgr:getInstance() p:AddDefaultData(3, 'night') "
                  "p:SetParallaxLayerData(nil) return p:GetParallaxDataNum()"),
              1);
    ParallaxLayer* layer = CParallaxDataMgr::getInstance()->GetParallaxLayer();
    EXPECT_EQ(layer->getParent(), CLayerManager::instance()->GetLayer(2));
    run("CParallaxDataMgr:getInstance():GetParallaxLayer():MovePos(-7, -3)");
    EXPECT_EQ(layer->getParallaxNode()->getPosition(), engine::Vec2(-7, -3));
    EXPECT_EQ(run("return CParallaxDataMgr:getInstance():ClearParallaxLayer() and 1 or 0"), 1);
}

} // namespace
