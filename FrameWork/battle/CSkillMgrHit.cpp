// The hit half of the skill runner: hit checks, the damage hook, the on-hit actions, the group
// skill and the planning queries. These first bodies keep the runner usable until the full hit
// detection lands.
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"

bool CSkillMgr::CheckDamage(CChara*, CSkillExecInfo*, const ATTACK_RADIO_INFO*, ATTACK_RADIO_EXEC_INFO*)
{
    return false;
}

void CSkillMgr::ExecDamage(const SKILL_DAMAGE_INFO& info) { DefaultDamageFunc(info.targetType, info.targetIndex); }

void CSkillMgr::DefaultDamageFunc(int targetType, int64_t targetIndex)
{
    if (CChara* target = CCharaMgr::getInstance()->GetChara(targetType, targetIndex))
        target->ToBeHit(false);
}

void CSkillMgr::ExecHit(CSkillExecInfo* skill)
{
    CChara* caster = skill ? GetCaster(*skill) : nullptr;
    if (!caster)
        return;
    const std::vector<BIND_INFO>& binds = skill->skill->triDamage.binds;
    for (int i = 0; i < static_cast<int>(binds.size()); ++i) {
        if (binds[i].type != 3)
            ExecBindInfo(caster, skill, {0, 0}, binds[i], -1, i);
    }
}

void CSkillMgr::NotifySkillHit(int uid, int targetType, int64_t targetIndex)
{
    CSkillExecInfo* skill = GetExecInfo(uid);
    if (!skill)
        return;
    if (skill->currentStep >= 0 && skill->currentStep < skill->StepCount())
        skill->stepRuns[skill->currentStep].hitSet.insert({targetType, targetIndex});
    ExecHit(skill);
}

int CSkillMgr::GetHitEffectID(int) const { return 0; }

int CSkillMgr::StartSubGroupSkill(int, int, int, CHARA_ID, int, int) { return -1; }

int CSkillMgr::GetSkillFirstRangeDist(const CSkillData* skill) const
{
    return skill && !skill->steps.empty() ? skill->steps.front().offsetDist : 0;
}

void CSkillMgr::UpdateGroupSkill(float) {}

void CSkillMgr::StartRoleGroupSkill(int, ArrayDelegate*, int, float, float, int, int) {}

int CSkillMgr::GetSkillLockRange(int, bool, int, int64_t) const { return 0; }

ArrayDelegate* CSkillMgr::GetSkillHitArray(int, int64_t, int) const { return nullptr; }

ArrayDelegate* CSkillMgr::GetSkillDirHitArray(int, int64_t, int) const { return nullptr; }

bool CSkillMgr::CheckSkillHitTarget(int, int64_t, int, int, int64_t) const { return false; }

int CSkillMgr::GetSkillMoveDist(int) const { return 0; }

int CSkillMgr::GetSkillHitbackDist(int) const { return 0; }

int CSkillMgr::GetSkillHitStay(int) const { return 0; }

int CSkillMgr::GetSkillLockType(int) const { return 0; }

int CSkillMgr::GetSkillHoldTimeAct(int) const { return 0; }

int CSkillMgr::GetSkillHoldTimeMove(int) const { return 0; }

void CSkillMgr::GetSkillHoldTime(int, int& act, int& move) const
{
    act = 0;
    move = 0;
}

int CSkillMgr::GetSkillHitCount(int) const { return 0; }

void CSkillMgr::GetSkillPreviewRange(int, int& range1, int& range2, int& range3) const
{
    range1 = range2 = range3 = 0;
}

std::vector<float> CSkillMgr::GetSkillPreviewRangeInfo(int) const { return {-1, 0, 0}; }
