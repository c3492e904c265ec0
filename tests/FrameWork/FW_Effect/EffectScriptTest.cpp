/*
 * Runs Lua statements against the effect manager's binding and checks the outcome on the native
 * objects. Each test starts with one packed sheet, effect 5 in resource direction 2 with three
 * frames, and with the Lua global mgr. Numbers come back through run, texts through global and
 * raised errors through errorOf. The expected ids count up from 1, which relies on the fixture
 * destroying the manager after each test.
 */
#include "EffectFixture.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"

namespace {

class EffectScriptTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        installSheets({numberedSheet(5, 2, 3)});
        run("mgr = CSimpleEffMgr:getInstance()");
    }

    std::string errorOf(const std::string& statement)
    {
        // pcall keeps the error inside Lua and err receives its text, or '' when the statement
        // succeeded.
        run("local ok, e = pcall(function() " + statement + " end) err = not ok and tostring(e) or ''");
        return global("err");
    }
};

TEST_F(EffectScriptTest, StartWithTheLeastArgumentsOrAllOfThem)
{
    // Three arguments are the least accepted. The checks below pin what the left-out ones become:
    // position type 0, direction 2, no loop, 10 FPS.
    EXPECT_EQ(run("return mgr:StartSimpleEff(5, 10, 20)"), 1);
    const CSimpleEffect* first = mgr().GetEffect(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPosType(), 0);
    EXPECT_EQ(first->GetDir(), 2);
    EXPECT_FALSE(first->IsLoop());
    EXPECT_EQ(first->GetFPS(), 10);

    EXPECT_EQ(run("return mgr:StartSimpleEff(5, 10, 20, 1, 4, true, 12, 3, 2, false, 1)"), 2);
    const CSimpleEffect* second = mgr().GetEffect(2);
    EXPECT_EQ(second->GetPosType(), 1);
    EXPECT_EQ(second->GetDir(), 4);
    EXPECT_TRUE(second->IsLoop());
    EXPECT_EQ(second->GetFPS(), 12);
    EXPECT_EQ(second->getLocalZOrder(), 9999);

    // With the later arguments left out, the resource direction follows the direction, here 6, and
    // the start still yields an id although the packed sheet is for 2.
    EXPECT_EQ(run("return mgr:StartSimpleEff(5, 10, 20, 0, 6, true)"), 3);
    EXPECT_EQ(mgr().GetEffect(3)->GetResDir(), 6);
}

TEST_F(EffectScriptTest, ArgumentCountsOutsideTheDefaultsAreErrors)
{
    // The object before the colon is not counted, so this call reports 2.
    EXPECT_NE(errorOf("mgr:StartSimpleEff(5, 10)").find("CSimpleEffMgr:StartSimpleEff has wrong number of arguments: 2"),
              std::string::npos);
    EXPECT_NE(errorOf("mgr:StartSimpleEffAttach(5, nil, 1)").find("wrong number of arguments: 3"), std::string::npos);
    // Twelve arguments, one more than the longest accepted call above.
    EXPECT_NE(errorOf("mgr:StartSimpleEff(5, 1, 2, 0, 2, false, 0, 2, 0, true, 0, 9)").find("wrong number of arguments"),
              std::string::npos);
    EXPECT_EQ(mgr().GetRunningCount(), 0u);
}

TEST_F(EffectScriptTest, AttachedToANodeOrToNothing)
{
    // A nil holder gives -1 and uses up no id, so the next start still gets 1.
    EXPECT_EQ(run("return mgr:StartSimpleEffAttach(5, nil, 1, 2)"), -1);
    EXPECT_EQ(run("holder = engine.Node:create() return mgr:StartSimpleEffAttach(5, holder, 1, 2)"), 1);
    EXPECT_EQ(run("return mgr:GetEffect(1):getParent() == holder and 1 or 0"), 1);
}

TEST_F(EffectScriptTest, OutArgumentsComeBackAsResults)
{
    run("id = mgr:StartSimpleEff(5, 10, 20, 0, 2, true)");
    // The zeros stand in for C++ output parameters; the values arrive as Lua results instead.
    run("mgr:SetEffectSpot(id, 3, 4) px, py = mgr:GetEffectPos(id, 0, 0) sx, sy = mgr:GetEffectSpot(id, 0, 0)");
    EXPECT_EQ(global("px"), "10");
    EXPECT_EQ(global("py"), "20");
    EXPECT_EQ(global("sx"), "3");
    EXPECT_EQ(global("sy"), "4");
    // The 7 passed in does not come back for the unknown id 999: the result is 0.
    run("mx, my = mgr:GetEffectSpot(999, 7, 7) fx, fy = mgr:GetEffInfoSpot(77, 0, 0)");
    EXPECT_EQ(global("mx"), "0");
    EXPECT_EQ(global("fx"), "240");
    EXPECT_EQ(global("fy"), "325");
}

TEST_F(EffectScriptTest, TheEffectObjectAnswersItsOwnAndTheSpritesMethods)
{
    run("id = mgr:StartSimpleEff(5, 10, 20, 0, 2, true) e = mgr:GetEffect(id)");
    EXPECT_EQ(run("return e:GetEffectID()"), 5);
    run("e:SetAlpha(0.5) e:setVisible(false)");
    const CSimpleEffect* effect = mgr().GetEffect(1);
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 0.5f);
    EXPECT_FALSE(effect->isVisible());
    EXPECT_EQ(run("return mgr:HasEffect(id) and 1 or 0"), 1);
    EXPECT_EQ(run("return mgr:GetEffect(12345) == nil and 1 or 0"), 1);

    // This effect is made and driven without the manager. Looping is set before the start, so
    // Update leaves it unfinished until End detaches it.
    run("fresh = CSimpleEffect:new() fresh:SetEffectID(5) fresh:SetLoopState(true) fresh:StartToLayer(3)");
    EXPECT_EQ(run("return fresh:GetEffectID()"), 5);
    run("fresh:Update(0.1)");
    EXPECT_EQ(run("return fresh:IsFinish() and 1 or 0"), 0);
    run("fresh:End()");
    EXPECT_EQ(run("return fresh:getParent() == nil and 1 or 0"), 1);
}

TEST_F(EffectScriptTest, ScaleGroupsAndClearingFromScripts)
{
    // The last argument is the scale group: a is in group 1, b in group 2.
    run("a = mgr:StartSimpleEff(5, 0, 0, 0, 2, true, 0, 2, 0, true, 1)");
    run("b = mgr:StartSimpleEff(5, 0, 0, 0, 2, true, 0, 2, 0, true, 2)");
    run("mgr:SetGlobalScale(2)");
    EXPECT_FLOAT_EQ(mgr().GetEffect(2)->getScaleX(), 2.0f);
    // Scaling group 1 alone puts b back to 1 instead of leaving it at 2.
    run("mgr:SetGlobalScale(3, 1)");
    EXPECT_FLOAT_EQ(mgr().GetEffect(2)->getScaleX(), 1.0f);
    run("mgr:ClearAllSimpelEff(1)");
    EXPECT_FALSE(mgr().HasEffect(1));
    EXPECT_TRUE(mgr().HasEffect(2));
    run("mgr:ClearAllSimpelEff()");
    EXPECT_EQ(mgr().GetRunningCount(), 0u);
}

} // namespace
