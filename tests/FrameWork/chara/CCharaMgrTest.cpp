/*
 * Checks the character manager, a singleton that stores characters in tables by type and index,
 * next to a single role and a separate table of dummies. The tests call it directly or through Lua
 * scripts that reach the same instance with CCharaMgr:getInstance(). Because they share that
 * instance, their expectations rest on it being empty when a test begins. Time passes through
 * mgr.Update, which moves characters and carries out queued deletions. Some tests let script
 * handlers delete characters in the middle of such work and check that the manager's tables stay
 * consistent.
 */
#include "CharaArtFixture.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "tools/chargen/CharaArt.h"

#include <gtest/gtest.h>

namespace {

// googletest constructs a new fixture object for every test, so mgr is bound before SetUp or a
// test body runs.
class CCharaMgrTest : public CharaArtFixture {
protected:
    CCharaMgr& mgr = *CCharaMgr::getInstance();
};

// AddChara doubles as a look-up: a second call with a stored type and index hands back the same
// pointer instead of a new character. Types without a table, such as 8 and -1, give null.
TEST_F(CCharaMgrTest, StoredCharactersAreFoundByTypeAndIndex)
{
    CChara* a = mgr.AddChara(3, 42);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mgr.AddChara(3, 42), a);
    EXPECT_EQ(mgr.GetChara(3, 42), a);
    EXPECT_EQ(a->GetCharTypeID(), 3);
    EXPECT_EQ(a->GetIndex(), 42);
    EXPECT_NE(a->getParent(), nullptr) << "on the characters' layer";
    EXPECT_EQ(mgr.AddChara(8, 1), nullptr);
    EXPECT_EQ(mgr.AddChara(-1, 1), nullptr);
    EXPECT_EQ(mgr.GetChara(3, -1), nullptr);
    EXPECT_EQ(mgr.GetChara(3, 43), nullptr);
    EXPECT_EQ(mgr.GetChara(9, 42), nullptr);
}

// The role answers to types 15 and 1 alike once its index matches. A second CreateRole keeps the
// existing role, and AddChara(1, 7) returns the role rather than storing another character under
// its index.
TEST_F(CCharaMgrTest, RoleIsFoundAsTypeFifteenOrOne)
{
    mgr.CreateRole();
    CChara* role = mgr.GetRole();
    ASSERT_NE(role, nullptr);
    mgr.CreateRole();
    EXPECT_EQ(mgr.GetRole(), role) << "one role";
    EXPECT_TRUE(role->isRole);
    EXPECT_FALSE(role->GetUpdateGridState());
    role->SetIndex(7);
    EXPECT_EQ(mgr.GetChara(15, 7), role);
    EXPECT_EQ(mgr.GetChara(1, 7), role);
    EXPECT_EQ(mgr.AddChara(1, 7), role);
    EXPECT_EQ(mgr.GetChara(15, 8), nullptr);
    EXPECT_TRUE(mgr.IsRole(1, 7));
    EXPECT_TRUE(mgr.IsRole(15, 7));
    EXPECT_FALSE(mgr.IsRole(2, 7));
    EXPECT_TRUE(mgr.IsRole(role));
    // Type 1 alone does not make a role: index 8 differs from the role's 7, so an ordinary
    // character is stored.
    EXPECT_FALSE(mgr.IsRole(mgr.AddChara(1, 8)));
    EXPECT_FALSE(mgr.IsRole(nullptr));
}

TEST_F(CCharaMgrTest, TimedDeletionNeedsMoreThanItsTime)
{
    mgr.AddChara(2, 5);
    mgr.FadeDeleteChara(2, 5, 1.0f, true);
    EXPECT_TRUE(mgr.GetChara(2, 5)->isFading());
    mgr.FadeDeleteChara(2, 6, 1.0f, true);
    EXPECT_EQ(mgr.pendingDeletes().size(), 1u) << "only existing characters are queued";
    // Two steps of 0.5 add up to exactly 1.0 in binary floating point, so the boundary is hit
    // without rounding. Deletion needs a sum above 1.0, which the further 0.01 brings.
    mgr.Update(0.5f);
    mgr.Update(0.5f);
    EXPECT_NE(mgr.GetChara(2, 5), nullptr) << "exactly the time is not enough";
    mgr.Update(0.01f);
    EXPECT_EQ(mgr.GetChara(2, 5), nullptr);
    EXPECT_TRUE(mgr.pendingDeletes().empty());
}

// Dummies are found under type 14 and get no parent node. A counter starting at 2147418112 hands
// out their indexes, and DeleteAllDummy sets it back to the start.
TEST_F(CCharaMgrTest, DummyIndexesCountUpAndWrap)
{
    EXPECT_EQ(mgr.CreateDummy()->GetIndex(), 2147418112);
    CChara* second = mgr.CreateDummy();
    EXPECT_EQ(second->GetIndex(), 2147418113);
    EXPECT_EQ(second->GetPosType(), 1);
    EXPECT_EQ(second->GetCharTypeID(), 14);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(mgr.GetDummy(2147418113), second);
    EXPECT_EQ(mgr.GetChara(14, 2147418113), second);
    mgr.DeleteAllDummy();
    EXPECT_EQ(mgr.CreateDummy()->GetIndex(), 2147418112);

    mgr.DeleteAllDummy();
    // 65536 creations use up 2147418112 to 2147483647, the largest 32-bit int, so the next index
    // has to start over. Deleting each dummy at once leaves the first index free for reuse.
    for (int i = 0; i < 65536; ++i) {
        CChara* dummy = mgr.CreateDummy();
        mgr.DeleteDummy(dummy);
    }
    EXPECT_TRUE(mgr.dummyTable().empty());
    EXPECT_EQ(mgr.CreateDummy()->GetIndex(), 2147418112) << "the counter wrapped";

    CChara* stored = mgr.AddChara(1, 3);
    mgr.DeleteDummy(stored);
    EXPECT_EQ(mgr.GetChara(1, 3), stored) << "not a dummy: left alone";
}

// The scale reaches characters that already exist, the role and dummies included, and is also
// given to those created afterwards.
TEST_F(CCharaMgrTest, SettingsReachEveryCharacter)
{
    mgr.CreateRole();
    CChara* a = mgr.AddChara(0, 1);
    CChara* dummy = mgr.CreateDummy();
    mgr.SetGlobalScale(0.5f);
    for (CChara* c : {mgr.GetRole(), a, dummy})
        EXPECT_FLOAT_EQ(c->GetGlobalScale(), 0.5f);
    EXPECT_FLOAT_EQ(mgr.AddChara(0, 2)->GetGlobalScale(), 0.5f);
    EXPECT_FLOAT_EQ(mgr.CreateDummy()->GetGlobalScale(), 0.5f);

    mgr.Pause();
    EXPECT_TRUE(mgr.IsPause());
    // Starting at x 0 makes any progress show as a positive x. The run ordered during the pause is
    // kept: after Resume it proceeds without a new RunToPos.
    a->SetPos(0, 0, true);
    a->RunToPos(500, 0);
    mgr.Update(0.5f);
    EXPECT_EQ(a->GetWorldPosX(), 0) << "nothing moves while paused";
    mgr.Resume();
    mgr.Update(0.5f);
    EXPECT_GT(a->GetWorldPosX(), 0);

    CChara* inTableOne = mgr.AddChara(1, 9);
    mgr.SetAllCharaVisible(false);
    EXPECT_FALSE(inTableOne->isVisible());
    EXPECT_TRUE(a->isVisible()) << "table 1 only";
}

// ClearAll empties the queue of timed deletions along with the type tables, so the entry waiting
// for (4, 3) does not outlive its character. The role and the dummies stay until Destroy.
TEST_F(CCharaMgrTest, ClearAllKeepsTheRoleAndTheDummies)
{
    mgr.CreateRole();
    mgr.AddChara(0, 1);
    mgr.AddChara(7, 2);
    mgr.CreateDummy();
    mgr.AddChara(4, 3);
    mgr.FadeDeleteChara(4, 3, 1, false);
    mgr.ClearAll(true);
    EXPECT_EQ(mgr.GetChara(0, 1), nullptr);
    EXPECT_EQ(mgr.GetChara(7, 2), nullptr);
    EXPECT_TRUE(mgr.pendingDeletes().empty());
    EXPECT_NE(mgr.GetRole(), nullptr);
    EXPECT_EQ(mgr.dummyTable().size(), 1u);
    mgr.Destroy();
    EXPECT_EQ(mgr.GetRole(), nullptr);
    EXPECT_TRUE(mgr.dummyTable().empty());
}

TEST_F(CCharaMgrTest, ListsHoldTheStoredCharacters)
{
    mgr.CreateRole();
    mgr.AddChara(2, 1);
    mgr.AddChara(2, 2);
    mgr.AddChara(5, 1);
    mgr.CreateDummy();
    // The caller owns the returned lists, hence the unique_ptrs. Type 8 has no table, yet its list
    // is an empty object rather than null.
    std::unique_ptr<ArrayDelegate> two(mgr.GetCharaListByType(2)), all(mgr.GetAllCharaArray()),
        none(mgr.GetCharaListByType(8));
    EXPECT_EQ(two->count(), 2);
    EXPECT_EQ(all->count(), 3) << "neither the role nor the dummies";
    EXPECT_EQ(none->count(), 0);
}

TEST_F(CCharaMgrTest, PointLookUpPrefersOthersOverTheRole)
{
    installCharacterArt({"wstand"});
    mgr.CreateRole();
    CChara* role = mgr.GetRole();
    CChara* other = mgr.AddChara(2, 1);
    // Both figures stand on the same spot, so only the manager's preference decides which one a
    // point finds.
    for (CChara* c : {role, other}) {
        c->SetPosType(1);
        c->SetSpot(chargen::kSpotX, chargen::kSpotY);
        c->SetPos(100, 20, true);
        c->SetScale(1, 0);
    }
    role->Update(0.01f);
    mgr.Update(0.01f);
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // Points come with y from the top of the window.
    EXPECT_EQ(mgr.GetCharaByPoint({100, height - 60}), other);
    mgr.DeleteChara(2, 1, false);
    EXPECT_EQ(mgr.GetCharaByPoint({100, height - 60}), role);
    EXPECT_EQ(mgr.GetCharaByPoint({100, height - 5}), nullptr) << "below the feet";
}

TEST_F(CCharaMgrTest, ScriptsHearOfBindingAndUnbinding)
{
    run("bound = {} unbound = {} "
        "function onBind(c) bound[#bound + 1] = c:GetIndex() end "
        "function onUnbind(c) unbound[#unbound + 1] = c:GetCharTypeID() * 100 + c:GetIndex() end");
    engine::LogCapture log;
    // Each unbinding is recorded as type * 100 + index. Deleting (3, 12) with true gives 312, (3,
    // 13) with false gives nothing, and (4, 1) gives 401 once the 0.2 update passes its 0.1
    // deadline.
    run("local m = CCharaMgr:getInstance() "
        "m:SetExtraInfoBindHandler(CLuaFunction:create(onBind)) "
        "m:SetExtraInfoUnBindHandler(CLuaFunction:create(onUnbind)) "
        "local c = m:AddChara(3, 12) m:BindExtraInfo(c) "
        "m:AddChara(3, 13) m:DeleteChara(3, 12, true) m:DeleteChara(3, 13, false) "
        "m:AddChara(4, 1) m:FadeDeleteChara(4, 1, 0.1, true) m:Update(0.2) "
        "return 0");
    EXPECT_EQ(run("return bound[1]"), 12);
    EXPECT_EQ(run("return #unbound"), 2) << "not for the deletion without unbinding";
    EXPECT_EQ(run("return unbound[1]"), 312);
    EXPECT_EQ(run("return unbound[2]"), 401) << "a timed deletion unbinds";
    EXPECT_TRUE(log.contains(">>>CCharaMgr::BindExtraInfo"));
    EXPECT_TRUE(log.contains(">>>CCharaMgr::UnbindExtraInfo"));
}

// A script told of a character's move may delete characters; the frame's update goes on safely.
TEST_F(CCharaMgrTest, DeletionsFromAnUpdateDoNotBreakTheFrame)
{
    // The first character to report its move deletes all twenty, itself included, while mgr.Update
    // is still working through them. The pointers in crowd must not be used after that update.
    run("function onMove() local m = CCharaMgr:getInstance() "
        "for i = 1, 20 do m:DeleteChara(2, i, true) end deleted = true end");
    std::vector<CChara*> crowd;
    for (int i = 1; i <= 20; ++i)
        crowd.push_back(mgr.AddChara(2, i));
    for (CChara* c : crowd) {
        c->SetPos(0, 0, true);
        c->SetMoveShouldSend(true);
        c->RegistScriptDestFunc(run("return CLuaFunction:create(onMove)"));
        c->RunToPos(600, 0);
    }
    mgr.Update(0.2f);
    EXPECT_EQ(global("deleted"), "true");
    EXPECT_TRUE(mgr.table(2).empty());
}

// An unbinding handler that clears the table again must not reach the character being deleted.
TEST_F(CCharaMgrTest, UnbindingHandlerMayDeleteAgain)
{
    // Deleting (3, 1) calls the handler, whose ClearChara finds only (3, 2) and calls the handler
    // a second time; the innermost ClearChara finds nothing. This works only if a character leaves
    // its table before its handler runs, otherwise the nested call would reach it again.
    run("calls = 0 function onUnbind(c) calls = calls + 1 CCharaMgr:getInstance():ClearChara(3, true) end "
        "CCharaMgr:getInstance():SetExtraInfoUnBindHandler(CLuaFunction:create(onUnbind))");
    mgr.AddChara(3, 1);
    mgr.AddChara(3, 2);
    mgr.DeleteChara(3, 1, true);
    EXPECT_TRUE(mgr.table(3).empty());
    EXPECT_EQ(run("return calls"), 2) << "each character unbound once";
}

TEST_F(CCharaMgrTest, ScriptsDriveCharactersThroughTheModule)
{
    installCharacterArt({"wstand", "wrun"});
    // The result packs action and direction into one number: running is action 4 and the direction
    // is 6, giving 46. The dummy's check below packs them the other way round, so direction 6 and
    // standing action 1 give 61.
    EXPECT_EQ(run("local m = CCharaMgr:getInstance() m:CreateRole() local r = m:GetRole() "
                  "r:SetResCode(0, 1000) r:SetPart(0, 5) r:SetPart(1, 5) r:SetPart(2, 5) r:SetDir(6) "
                  "r:SetPos(100, 100, true) r:RunToPos(400, 100) r:Update(0.1) "
                  "return r:GetAction() * 10 + r:GetDir()"),
              46);
    CChara* role = mgr.GetRole();
    EXPECT_EQ(role->partPlistName(PART_BODY), std::string("chara/player_1000_body_5_wrun_6.plist"));
    // The dummy takes the role's look; placing it stops it, so it stands.
    EXPECT_EQ(run("local d = CCharaMgr:getInstance():CreateRoleDummy() return d:GetDir() * 10 + d:GetAction()"), 61);
    CChara* dummy = mgr.GetDummy(CCharaMgr::kFirstDummyIndex);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetRenderDir(), 6);
    EXPECT_EQ(dummy->GetPartID(PART_WEAPON), 5);
}

} // namespace
