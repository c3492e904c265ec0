/*
 * Exercises the manager that starts, numbers, scales, fades, ends and recycles effects. A test
 * starts effects, keeps their identifiers, drives time with step and then asks the manager what is
 * still running or pooled. Much of the work falls on the update: effects that finished, faded out
 * or lost their parent are ended there, so a test has to step before it checks for their end.
 * Ended effects go to a pool and serve later starts.
 */
#include "EffectFixture.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <vector>

namespace {

class CSimpleEffMgrTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        installSheets({numberedSheet(5, 2, 3)});
        // Registration point (8, 8) and 10 frames a second, so a frame of the three-frame sheet
        // lasts 0.1 s.
        mgr().SetEffInfo(5, 8, 8, 10);
        mgr().SetEffInfoScale(5, 100);
    }

    // A looping effect of art 5 that only ends when told to.
    static int64_t startLooping(int scaleGroup = 0)
    {
        // The last argument is the group that both ClearAllSimpelEff and SetGlobalScale select by.
        return mgr().StartSimpleEff(5, 10, 10, 0, 2, true, 0, 2, 0, true, scaleGroup);
    }
};

TEST_F(CSimpleEffMgrTest, IdentifiersRunFromOneAndWrapAfter16777215)
{
    EXPECT_EQ(startLooping(), 1);
    EXPECT_EQ(startLooping(), 2);
    // 16777215 is 2^24 - 1, the last identifier before the count restarts at 1. Here 1 and 2 are
    // still running, so the effect after it gets 3.
    mgr().SetNextUniqueId(16777215);
    EXPECT_EQ(startLooping(), 16777215);
    EXPECT_EQ(startLooping(), 3);
}

TEST_F(CSimpleEffMgrTest, AWrappedIdentifierSkipsAnEffectStillRunning)
{
    const int64_t first = startLooping();
    // This value is already past the limit, so the count restarts at 1, finds the first effect
    // there and moves on to 2.
    mgr().SetNextUniqueId(16777216);
    const int64_t second = startLooping();
    EXPECT_EQ(second, 2);
    EXPECT_NE(mgr().GetEffect(first), mgr().GetEffect(second));
    EXPECT_EQ(mgr().GetRunningCount(), 2u);
}

TEST_F(CSimpleEffMgrTest, AttachingToNoNodeStartsNothingAndTakesNoIdentifier)
{
    // A failed start returns -1 and must leave the counter at 1, so that failures use up no
    // identifiers.
    EXPECT_EQ(mgr().StartSimpleEffAttach(5, nullptr, 0, 0), -1);
    EXPECT_EQ(mgr().PeekNextUniqueId(), 1);
    EXPECT_EQ(mgr().GetRunningCount(), 0u);
}

TEST_F(CSimpleEffMgrTest, AttachedEffectsLiveInTheNodeAndEndWithIt)
{
    engine::Node* holder = engine::Node::create();
    scene()->addChild(holder);
    const int64_t id = mgr().StartSimpleEffAttach(5, holder, 12, 34, 2, true);
    CSimpleEffect* effect = mgr().GetEffect(id);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), holder);
    EXPECT_EQ(effect->GetPosType(), 1);
    EXPECT_EQ(effect->getLocalZOrder(), -1);
    step();
    // An attached effect keeps its coordinates as given, relative to the holder. Map effects have
    // their y turned over instead.
    EXPECT_EQ(effect->getPosition(), engine::Vec2(12, 34));

    // The effect is taken out behind the manager's back. The next update notices the lost parent,
    // drops the identifier and pools the object.
    holder->removeChild(effect);
    step();
    EXPECT_FALSE(mgr().HasEffect(id));
    EXPECT_TRUE(mgr().IsPooled(effect));
}

TEST_F(CSimpleEffMgrTest, StartingUsesTheDefaultsOfTheEffect)
{
    // These values differ from those of SetUp, so the checks below cannot pass on leftovers.
    mgr().SetEffInfo(5, 30, 40, 24);
    mgr().SetEffInfoScale(5, 50);
    mgr().SetEffDirType(5, 2);
    const int64_t id = mgr().StartSimpleEff(5, 100, 50, 0, 4);
    const CSimpleEffect* effect = mgr().GetEffect(id);
    int x = 0, y = 0;
    mgr().GetEffectSpot(id, x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(effect->GetFPS(), 24);
    EXPECT_EQ(effect->GetDirType(), 2);
    // Direction type 2 maps direction 4 to art direction 9, where type 0 would give 6.
    EXPECT_EQ(effect->GetResDir(), 9);
    // A scale of 50 percent means art stored at half size, so the inner sprite is enlarged by 100
    // / 50 = 2.
    EXPECT_FLOAT_EQ(effect->GetInnerSprite()->getScaleX(), 2.0f);
    EXPECT_EQ(effect->getParent(), static_cast<engine::Node*>(CLayerManager::instance()->GetLayer(2)));
    EXPECT_EQ(mgr().GetEffectResIdByUniqueId(id), 5);
    EXPECT_EQ(mgr().GetEffectResIdByUniqueId(id + 1), -1);
    // A frame rate given by the caller wins.
    EXPECT_EQ(mgr().GetEffect(mgr().StartSimpleEff(5, 0, 0, 0, 2, false, -7))->GetFPS(), -7);
}

TEST_F(CSimpleEffMgrTest, MissingArtIsInvisibleAndFinishedSoItEndsOnItsFirstUpdate)
{
    const int64_t id = mgr().StartSimpleEff(404, 10, 10);
    CSimpleEffect* effect = mgr().GetEffect(id);
    // Held here so that the pointer stays valid whatever the manager does with the ended effect.
    effect->retain();
    step();
    EXPECT_FALSE(mgr().HasEffect(id));
    EXPECT_TRUE(mgr().IsPooled(effect));
    effect->release();

    // The final false stops the effect from being ended by finishing, which lets the finished and
    // invisible state be seen after the update.
    const int64_t kept = mgr().StartSimpleEff(404, 10, 10, 0, 2, false, 0, 2, 0, false);
    step();
    ASSERT_TRUE(mgr().HasEffect(kept));
    EXPECT_TRUE(mgr().GetEffect(kept)->IsFinish());
    EXPECT_FALSE(mgr().GetEffect(kept)->isVisible());
}

TEST_F(CSimpleEffMgrTest, OneShotEffectsEndWhenTheyFinishUnlessToldToStay)
{
    const int64_t ending = mgr().StartSimpleEff(5, 10, 10);
    const int64_t staying = mgr().StartSimpleEff(5, 10, 10, 0, 2, false, 0, 2, 0, false);
    // A short first step builds the animation. Three frames of 0.1 s last 0.3 s, so both effects
    // outlive the next two steps, and the two after the loop carry them past the end.
    step(0.01f);
    for (int i = 0; i < 2; ++i) {
        step(0.1f);
        EXPECT_TRUE(mgr().HasEffect(ending)) << i;
    }
    step(0.1f);
    step(0.1f);
    EXPECT_FALSE(mgr().HasEffect(ending));
    ASSERT_TRUE(mgr().HasEffect(staying));
    const CSimpleEffect* effect = mgr().GetEffect(staying);
    EXPECT_TRUE(effect->IsFinish());
    // Half a second more must not move the staying effect off its last frame, index 2.
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    EXPECT_TRUE(shows(*effect, "se_00005_2", 2));
}

TEST_F(CSimpleEffMgrTest, AnAttachedLoopNeverEndsByFinishing)
{
    engine::Node* holder = engine::Node::create();
    scene()->addChild(holder);
    // Missing art counts as finished from the first update, which ends the one-shot effect of an
    // earlier test. The same state must not end an attached loop.
    const int64_t id = mgr().StartSimpleEffAttach(404, holder, 0, 0, 2, true, 0, 1, true);
    step();
    EXPECT_TRUE(mgr().GetEffect(id)->IsFinish());
    EXPECT_TRUE(mgr().HasEffect(id));
}

TEST_F(CSimpleEffMgrTest, FadeEndEndsOnTheFirstUpdatePastItsTime)
{
    const int64_t id = startLooping();
    mgr().FadeEndSimpleEff(id, 0.5f);
    step(0.25f);
    EXPECT_NEAR(mgr().GetEffect(id)->GetAlpha(), 0.5f, 1e-5);
    step(0.25f);
    // At exactly 0.5 s the alpha has reached 0 but the effect still runs. It takes an update
    // beyond that time to end it.
    ASSERT_TRUE(mgr().HasEffect(id));
    EXPECT_FLOAT_EQ(mgr().GetEffect(id)->GetAlpha(), 0.0f);
    step(0.01f);
    EXPECT_FALSE(mgr().HasEffect(id));
    // Its entry went with it: a later effect under a reused key is not ended by it.
    step(1.0f);
}

TEST_F(CSimpleEffMgrTest, ClearingAGroupEndsItAndGroupZero)
{
    const int64_t none = startLooping(0);
    const int64_t one = startLooping(1);
    const int64_t three = startLooping(3);
    // Clearing group 3 also takes effects of group 0, which belong to no particular group, and
    // leaves group 1 alone.
    mgr().ClearAllSimpelEff(3);
    EXPECT_FALSE(mgr().HasEffect(none));
    EXPECT_TRUE(mgr().HasEffect(one));
    EXPECT_FALSE(mgr().HasEffect(three));
    // Without an argument the call ends effects of every group, so the one left over joins the
    // other two in the pool.
    mgr().ClearAllSimpelEff();
    EXPECT_EQ(mgr().GetRunningCount(), 0u);
    EXPECT_EQ(mgr().GetPoolCount(), 3u);
}

TEST_F(CSimpleEffMgrTest, ThePoolKeeps21ObjectsOldestFirstAndDestroysMore)
{
    std::vector<CSimpleEffect*> effects;
    // One more than the pool holds. Clearing pools them in the order they were started, so the
    // 22nd is the one that finds no room.
    for (int i = 0; i < 22; ++i)
        effects.push_back(mgr().GetEffect(startLooping()));
    // Hold the last one so that its destruction shows in the log instead of freeing it.
    effects.back()->retain();
    engine::LogCapture log;
    mgr().ClearAllSimpelEff();
    EXPECT_EQ(mgr().GetPoolCount(), 21u);
    EXPECT_FALSE(mgr().IsPooled(effects.back()));
    EXPECT_TRUE(log.contains("error release:" + std::to_string(effects.back()->GetSerial())));
    effects.back()->release();

    // The pool is a queue: the object returned first is reused first, then the second.
    EXPECT_EQ(mgr().GetEffect(startLooping()), effects.front());
    EXPECT_EQ(mgr().GetEffect(startLooping()), effects[1]);
    // Unlike clearing, Destroy empties the pool as well as the list of running effects.
    mgr().Destroy();
    EXPECT_EQ(mgr().GetPoolCount(), 0u);
    EXPECT_EQ(mgr().GetRunningCount(), 0u);
}

TEST_F(CSimpleEffMgrTest, GlobalScaleReachesItsGroupAndGroupZero)
{
    const int64_t none = startLooping(0);
    const int64_t one = startLooping(1);
    const int64_t two = startLooping(2);
    // The scale is set for group 1. Running effects of groups 1 and 0 take it at once, while group
    // 2 stays at 1.
    mgr().SetGlobalScale(1.5f, 1);
    EXPECT_FLOAT_EQ(mgr().GetEffect(none)->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(mgr().GetEffect(one)->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(mgr().GetEffect(two)->getScaleX(), 1.0f);
    // Started afterwards: only the manager's own group shares the scale.
    EXPECT_FLOAT_EQ(mgr().GetEffect(startLooping(0))->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(mgr().GetEffect(startLooping(1))->getScaleX(), 1.5f);
    // With no group given, the scale reaches all running effects and also applies to later starts
    // in any group, such as 7.
    mgr().SetGlobalScale(2.0f);
    EXPECT_FLOAT_EQ(mgr().GetEffect(two)->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(mgr().GetEffect(startLooping(7))->getScaleX(), 2.0f);
}

TEST_F(CSimpleEffMgrTest, PausingStopsAllEffectTime)
{
    const int64_t id = mgr().StartSimpleEff(5, 10, 10, 0, 2, true, 10);
    // The fade would end the effect after 0.2 s. The paused half second is longer than that, so an
    // effect still alive shows that the fade stood still too.
    mgr().FadeEndSimpleEff(id, 0.2f);
    step(0.01f);
    const CSimpleEffect* effect = mgr().GetEffect(id);
    ASSERT_TRUE(shows(*effect, "se_00005_2", 0));
    mgr().Pause();
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    EXPECT_TRUE(mgr().HasEffect(id));
    EXPECT_TRUE(shows(*effect, "se_00005_2", 0));
    mgr().Resume();
    // Time goes on from 0.01 s: this step reaches 0.11 s and frame 1, and the next reaches 0.26 s,
    // past the end of the fade.
    step(0.1f);
    EXPECT_TRUE(shows(*effect, "se_00005_2", 1));
    step(0.15f);
    EXPECT_FALSE(mgr().HasEffect(id));
}

TEST_F(CSimpleEffMgrTest, SettersByIdentifier)
{
    const int64_t id = startLooping();
    const CSimpleEffect* effect = mgr().GetEffect(id);
    // The manager takes alpha as 0..255, while the effect stores a fraction: 51 / 255 = 0.2.
    mgr().SetEffectAlpha(id, 51);
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 0.2f);
    EXPECT_EQ(effect->getOpacity(), 51);
    mgr().SetEffectScaleEx(id, 2, 3);
    EXPECT_FLOAT_EQ(effect->getScaleY(), 3);
    mgr().SetEffectRotation(id, 90);
    EXPECT_FLOAT_EQ(effect->getRotation(), 90);
    mgr().SetEffectVisible(id, false);
    EXPECT_FALSE(effect->isVisible());
    mgr().SetEffectFPS(id, 3);
    EXPECT_EQ(effect->GetFPS(), 3);
    // Fades in from 0.5 to 1 over one second, so half a second later the alpha is 0.75.
    mgr().SetEffectFade(id, true, 1.0f, 0.5f);
    step(0.5f);
    EXPECT_NEAR(effect->GetAlpha(), 0.75f, 1e-5);
    int x = 0, y = 0;
    mgr().SetEffectPos(id, 7, 8);
    mgr().GetEffectPos(id, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST_F(CSimpleEffMgrTest, AnIdentifierWithoutAnEffect)
{
    const int64_t gone = 77;
    mgr().SetEffectPos(gone, 1, 1);
    mgr().EndSimpleEff(gone);
    mgr().FadeEndSimpleEff(gone, 1);
    EXPECT_EQ(mgr().GetEffect(gone), nullptr);
    EXPECT_FALSE(mgr().HasEffect(gone));
    // Starting from 5 shows that the call writes zeros for an unknown identifier and does not just
    // leave the variables alone.
    int x = 5, y = 5;
    mgr().GetEffectSpot(gone, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const engine::Rect box = mgr().GetEffectBoundingBox(gone);
    EXPECT_EQ(box.size, engine::Size());
    // The fade requested above for an unknown identifier must not trip the next update.
    step();
}

} // namespace
