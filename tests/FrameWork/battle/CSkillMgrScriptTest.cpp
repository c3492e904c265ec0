/*
 * Drives CSkillMgr through its Lua binding, mostly with scripts run by the fixture and conditions
 * checked by holds. Values such as m and uid are Lua globals, so a later script in the same test
 * can use what an earlier one stored. The first two tests cover the normal life of a skill and the
 * presence of the bound methods. The last two install a hook that changes the manager from inside
 * its own Update, and check that the frame finishes and no skill stays running.
 */
#include "SkillFixture.h"

#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"

#include <gtest/gtest.h>

namespace {

class CSkillMgrScriptTest : public SkillFixture {
protected:
    // The script hands back a number, so the condition is mapped to 1 or 0. A nil, such as a
    // misspelt global, counts as false.
    bool holds(const std::string& expression) { return run("return (" + expression + ") and 1 or 0") == 1; }
};

TEST_F(CSkillMgrScriptTest, ScriptsStartAndFollowThePlayersSkills)
{
    role(320, 320);
    CSkillData s = skill(1, 250, {step(0, 0.125f)});
    s.moveDist = 96;
    install({s});
    // The call returns the skill's number and then the move tile. From x 320 a moveDist of 96
    // leads to 416, and 416 / 32 = 13; y stays at 320 / 32 = 10. Skill 2 is not installed, so its
    // start gives -1.
    run("m = CSkillMgr:getInstance() "
        "uid, tx, ty = m:StartRoleSkill(1, 512, 320, 0, 0, 5, 6, 0, 0) "
        "none = m:StartRoleSkill(2, 512, 320, 0, 0, 0, 0, 0, 0)");
    EXPECT_TRUE(holds("uid == 7000 and tx == 13 and ty == 10 and none == -1"));
    EXPECT_TRUE(holds("m:GetMoveTileX() == 13 and m:GetMoveTileY() == 10"));
    EXPECT_TRUE(holds("not m:IsSkillEnd(uid) and m:IsSkillCheckDamage(uid) and not m:IsSkillAlreadyDamage(uid)"));
    EXPECT_TRUE(holds("m:IsSkillExsit(1) and not m:IsSkillExsit(2) and type(m:GetSkillDataMgr()) == 'userdata'"));
    run("m:Update(0.125) m:Update(0.125) m:Update(0.125)");
    EXPECT_TRUE(holds("m:IsSkillEnd(uid)"));
    // NotifySkill with 0 ends the skill at once; no Update lies between the start and the check.
    // The next successful start is numbered 7010 after 7000.
    run("pos = m:StartRolePosSkill(1, 100, 100, 0, 0) m:NotifySkill(pos, 0)");
    EXPECT_TRUE(holds("pos == 7010 and m:IsSkillEnd(pos)"));
}

TEST_F(CSkillMgrScriptTest, EveryMethodIsThereWithItsDefaultsAndTheIgnoredOnesTakeAnything)
{
    role(320, 320);
    chara(3, 4, 400, 320);
    install({skill(1, 5000)});
    for (const char* name :
         {"CheckSkillHitTarget", "Destroy", "GetHitEffectID", "GetMoveTileX", "GetMoveTileY", "GetSkillDataMgr",
          "GetSkillDirHitArray", "GetSkillHitArray", "GetSkillHitCount", "GetSkillHitStay", "GetSkillHitbackDist",
          "GetSkillHoldTime", "GetSkillHoldTimeAct", "GetSkillHoldTimeMove", "GetSkillLockRange", "GetSkillLockType",
          "GetSkillMoveDist", "GetSkillPreviewRange", "GetSkillPreviewRangeInfo", "IsSkillAlreadyDamage",
          "IsSkillCheckDamage", "IsSkillEnd", "IsSkillExsit", "LoadSkillData", "LoadSkillDataByName", "NotifySkill",
          "NotifySkillHit", "Pause", "PushSkillBuff", "PushSkillHit", "RegistScriptDamageFunc",
          "RegistScriptGroupSkillFunc", "RegistScriptSkillExShowFunc", "Resume", "SetDefaultKill",
          "SetPlayerSkillScale", "ShowRadioState", "StartPosSkill", "StartRoleGroupSkill", "StartRolePosSkill",
          "StartRoleSKillAction", "StartRoleSkill", "StartShowSkill", "StartSkill", "StopAll", "StopUseSkill",
          "Update", "getInstance"})
        EXPECT_TRUE(holds(std::string("type(CSkillMgr.") + name + ") == 'function'")) << name;
    // PushSkillHit and PushSkillBuff get arbitrary arguments or none, which must raise no script
    // error. StopUseSkill comes last because it has to end the two skills started above for
    // character (3, 4): no Update runs here that could end them.
    run("m = CSkillMgr:getInstance()"
        "m:PushSkillHit(1, 2, 'x') m:PushSkillBuff() m:StartPosSkill(1, 2, 3, 4, 5, 6)"
        "m:StartSkill(12345, 1, 3, 4, 100, 100, -1, -1, true, 0, 0, true, 0, 0)"
        "show = m:StartShowSkill(1, 3, 4, 100, 100, 0, 0, true)"
        "lock = m:GetSkillLockRange(1) lockForced = m:GetSkillLockRange(1, true)"
        "act, move = m:GetSkillHoldTime(1, 0, 0) info = m:GetSkillPreviewRangeInfo(9)"
        "m:SetDefaultKill(true) m:SetPlayerSkillScale(false) m:ShowRadioState(false)"
        "m:RegistScriptDamageFunc(-1) m:RegistScriptGroupSkillFunc(-1) m:RegistScriptSkillExShowFunc(-1)"
        "m:StopUseSkill(3, 4)");
    EXPECT_TRUE(holds("show == 99999000 and m:IsSkillEnd(12345) and m:IsSkillEnd(show)"));
    EXPECT_TRUE(holds("type(lock) == 'number' and type(lockForced) == 'number' and type(act) == 'number'"));
    // Skill 9 is not installed. Lua counts from 1, so info[1] is the -1 that marks a missing
    // skill.
    EXPECT_TRUE(holds("#info == 3 and info[1] == -1"));
    EXPECT_TRUE(skills().defaultKill);
}

TEST_F(CSkillMgrScriptTest, AHookMayEndOrStartSkillsWhileTheFrameRunsThem)
{
    role(320, 320);
    chara(3, 4, 400, 320);
    CSkillData s = skill(1, 5000, {step(0, 1.0f), step(0.25f, 1.0f)});
    // The binds of type 11 make the manager call the registered hook, once from the start of the
    // skill and once from its second step at 0.25 s.
    s.startBinds.binds = {bind(11, {})};
    s.steps[1].binds = {bind(11, {})};
    install({s});
    // The hook branches on p, the number given when the skill is started. With 1 it ends its own
    // skill and tries to start another under the same number; with 2 it stops everything and
    // destroys the manager's state. The global first is set only after StartRoleSkill returns, so
    // the hook has to run later, in Update.
    run("m = CSkillMgr:getInstance() shows = 0 "
        "m:RegistScriptSkillExShowFunc(CLuaFunction:create(function(p) "
        "  shows = shows + 1 "
        "  if p == 1 then m:NotifySkill(first, 0) m:StartSkill(first, 1, 3, 4, 0, 0, -1, -1, true, 2, 0, true, 0, 0) end "
        "  if p == 2 then m:StopAll() m:Destroy() end "
        "end)) "
        "first = m:StartRoleSkill(1, 420, 320, 0, 0, 1, 0, 0, 0)");
    run("m:Update(0.125)");
    EXPECT_TRUE(holds("shows == 1 and m:IsSkillEnd(first)")) << "refused while its own entry is walked";
    // The player's skill passes 3, for which the hook only counts. Skill 50 passes 2, so its hook
    // ends both skills in the middle of a frame, and the manager must still accept the updates
    // that follow.
    run("again = m:StartRoleSkill(1, 420, 320, 0, 0, 3, 0, 0, 0) m:StartSkill(50, 1, 3, 4, 0, 0, -1, -1, true, 2, 0, true, 0, 0)");
    run("m:Update(0.125) m:Update(0.125) m:Update(0.125)");
    EXPECT_TRUE(holds("m:IsSkillEnd(again) and m:IsSkillEnd(50)"));
    EXPECT_TRUE(skills().running.empty());
}

TEST_F(CSkillMgrScriptTest, AHookThatReloadsTheTableEndsTheSkillsAndReloadsAfterTheFrame)
{
    role(320, 320);
    CSkillData s = skill(1, 5000, {step(0, 1.0f)});
    s.startBinds.binds = {bind(11, {})};
    s.steps[0].binds = {bind(11, {})};
    install({s});
    // The hook asks for skill 1 before it requests the reload. The file does not exist, so the
    // table is left without skill 1 once the reload is done.
    run("m = CSkillMgr:getInstance() "
        "m:RegistScriptSkillExShowFunc(CLuaFunction:create(function() "
        "  inside = m:IsSkillExsit(1) m:LoadSkillDataByName('no_such_skill_file.bin') end)) "
        "uid = m:StartRoleSkill(1, 420, 320, 0, 0, 0, 0, 0, 0) "
        "m:Update(0.125)");
    // The true value of inside belongs to the time within the frame, the missing skill to the time
    // after it. Together they show that the table is not swapped while the frame still uses it.
    EXPECT_TRUE(holds("inside and m:IsSkillEnd(uid) and not m:IsSkillExsit(1)"));
    EXPECT_TRUE(skills().running.empty());
}

} // namespace
