// The hit half of the skill runner: which characters a running step's area touches, the damage
// hook that reports each touch to the scripts, the default reaction without a hook, and the
// scripts' confirmation of a hit, which runs the on-hit actions.
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/battle/SkillHitSearch.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/script/ScriptCall.h"

#include <cmath>

namespace {

constexpr int kSimpleEffectBind = 3;
constexpr int kDeadAction = 11;
constexpr float kDeadFadeSeconds = 1.0f;
// An area standing nearly still is checked again only after this long, or once it has moved
// more than kThrottleMove pixels along an axis.
constexpr float kThrottleSeconds = 0.1f;
constexpr float kThrottleMove = 25.0f;
// Added to the time of a check, so a check in the same instant never passes the throttle.
constexpr float kCheckTimeNudge = 0.001f;
constexpr int kChainOnHitMode = 3;

int overrideOr(int stepValue, int skillValue) { return stepValue != -1 ? stepValue : skillValue; }

// A new wave begins when the step's time passes the end of the current one; the first check of
// a step opens its first wave.
void advanceWave(CSkillExecInfo& skill, const ATTACK_RADIO_INFO& step, ATTACK_RADIO_EXEC_INFO& run)
{
    const float waveLength = step.duration / float(step.hitCount);
    if (run.nextWaveTime == 0)
        run.nextWaveTime = waveLength;
    if (run.stepElapsed > run.nextWaveTime) {
        run.hitSet.clear();
        run.waveSerial = ++skill.hitSerial;
        run.nextWaveTime += waveLength;
    }
    if (run.waveSerial == 0 && run.lastCheckTime == 0)
        run.waveSerial = ++skill.hitSerial;
}

bool throttled(const ATTACK_RADIO_EXEC_INFO& run)
{
    return run.lastCheckTime != 0 && run.stepElapsed - run.lastCheckTime <= kThrottleSeconds &&
           std::fabs(run.lastCheckX - run.x) <= kThrottleMove && std::fabs(run.lastCheckY - run.y) <= kThrottleMove;
}

// What the hook hears of a hit by this step, the target left to fill in.
SKILL_DAMAGE_INFO areaDamage(const CSkillExecInfo& skill, const ATTACK_RADIO_INFO& step,
                             const ATTACK_RADIO_EXEC_INFO& run)
{
    const CSkillData& data = *skill.skill;
    SKILL_DAMAGE_INFO info;
    info.attackerType = skill.casterType;
    info.attackerIndex = skill.casterIndex;
    info.uid = skill.uid;
    info.skillId = skill.skillId;
    info.waveSerial = run.waveSerial;
    if (step.hitbackOverride != -1) {
        info.sourceX = int(std::trunc(run.x));
        info.sourceY = int(std::trunc(run.y));
        info.angle = 0.0f;
    } else {
        info.sourceX = skill.originX;
        info.sourceY = skill.originY;
        info.angle = skill.casterFaceAngle;
    }
    info.hitbackDist = overrideOr(step.hitbackOverride, data.hitbackDist);
    info.hitStay = overrideOr(step.hitStayOverride, data.hitStay);
    info.hitExtra = overrideOr(step.hitExtraOverride, data.hitExtra);
    info.userParam1 = skill.userParam1;
    info.userParam2 = skill.userParam2;
    info.flag = step.moveMode == kChainOnHitMode ? 0 : 1;
    return info;
}

// The player does not stand in the grid: it joins the candidates by its distance to the centre.
void addPlayerInReach(engine::Vec2 centre, float reach, SkillHitCandidates& candidates)
{
    const CChara* role = CCharaMgr::getInstance()->GetRole();
    if (!role)
        return;
    const int distance = skillhit::truncatedDistance(float(role->GetWorldPosX()) - centre.x,
                                                     float(role->GetWorldPosY()) - centre.y);
    if (float(distance) < reach)
        candidates.insert(CHARA_ID(role->GetCharTypeID(), role->GetIndex()));
}

} // namespace

bool CSkillMgr::CheckDamage(CChara* caster, CSkillExecInfo* skill, const ATTACK_RADIO_INFO* step,
                            ATTACK_RADIO_EXEC_INFO* run)
{
    if (!skill || !step || !run || !skill->skill || step->hitCount <= 0)
        return false;
    advanceWave(*skill, *step, *run);
    if (throttled(*run))
        return false;
    run->lastCheckTime = run->stepElapsed + kCheckTimeNudge;
    run->lastCheckX = run->x;
    run->lastCheckY = run->y;

    const float scaledRadius = run->radius * SkillScale(caster);
    const engine::Vec2 centre(run->x, run->y);
    int cap = skillhit::candidateCap(skill->skill->lockRange);
    if (!skill->uidOwned)
        --cap;
    SkillHitCandidates candidates;
    // The disk reaches half a tile beyond the radius.
    const float tileRadius = (scaledRadius + skillhit::kTilePixels / 2) / skillhit::kTilePixels;
    skillhit::searchTileDisk(centre, scaledRadius, tileRadius, cap,
                             skillhit::searchMode(skill->casterType), candidates);
    addPlayerInReach(centre, scaledRadius, candidates);

    SKILL_DAMAGE_INFO info = areaDamage(*skill, *step, *run);
    const int uid = skill->uid;
    const bool locked = skill->lockTarget.index != 0;
    CCharaMgr* charas = CCharaMgr::getInstance();
    bool reported = false;
    for (const CHARA_ID& id : candidates) {
        if (!charas->GetChara(id.type, id.index))
            continue;
        if ((locked && !(id == skill->lockTarget)) || run->hitSet.count(id))
            continue;
        skill->damaged = true;
        info.targetType = id.type;
        info.targetIndex = id.index;
        reported = true;
        ExecDamage(info);
        // The hook may have ended the skill; its areas then check nothing more.
        if (GetExecInfo(uid) != skill)
            break;
    }
    return reported;
}

void CSkillMgr::ExecDamage(const SKILL_DAMAGE_INFO& info)
{
    if (damageHandler == -1) {
        DefaultDamageFunc(info.targetType, info.targetIndex);
        return;
    }
    engine::callScriptWith(damageHandler, 16, [&info](engine::LuaStack& stack) {
        stack.pushInt(info.attackerType);
        stack.pushLong(info.attackerIndex);
        stack.pushInt(info.targetType);
        stack.pushLong(info.targetIndex);
        stack.pushInt(info.uid);
        stack.pushInt(info.skillId);
        stack.pushInt(info.waveSerial);
        stack.pushInt(info.sourceX);
        stack.pushInt(info.sourceY);
        stack.pushInt(info.hitbackDist);
        stack.pushInt(info.hitStay);
        stack.pushInt(info.hitExtra);
        stack.pushInt(info.userParam1);
        stack.pushInt(info.userParam2);
        stack.pushFloat(info.angle);
        stack.pushInt(info.flag);
    });
}

void CSkillMgr::DefaultDamageFunc(int targetType, int64_t targetIndex)
{
    CCharaMgr* charas = CCharaMgr::getInstance();
    CChara* target = charas->GetChara(targetType, targetIndex);
    if (!target)
        return;
    target->ToBeHit(false);
    if (!defaultKill)
        return;
    target->SetAction(kDeadAction, false);
    charas->FadeDeleteChara(targetType, targetIndex, kDeadFadeSeconds, true);
}

void CSkillMgr::NotifySkillHit(int uid, int targetType, int64_t targetIndex)
{
    CSkillExecInfo* skill = GetExecInfo(uid);
    if (!skill || skill->ended)
        return;
    if (skill->currentStep >= 0 && skill->currentStep < skill->StepCount())
        skill->stepRuns[size_t(skill->currentStep)].hitSet.insert(CHARA_ID(targetType, targetIndex));
    ExecHit(skill);
}

// Effects of the on-hit list are the scripts' to show (GetHitEffectID); the rest runs here.
void CSkillMgr::ExecHit(CSkillExecInfo* skill)
{
    if (!skill || !skill->skill || skill->ended)
        return;
    const int uid = skill->uid;
    const std::vector<BIND_INFO>& binds = skill->skill->triDamage.binds;
    for (size_t i = 0; i < binds.size(); ++i) {
        if (binds[i].type == kSimpleEffectBind)
            continue;
        // A script hook among the actions may end the skill or remove its caster: both are
        // looked up again before every action.
        CChara* caster = GetCaster(*skill);
        if (!caster)
            return;
        ExecBindInfo(caster, skill, engine::Vec2(0, 0), binds[i], -1, int(i));
        if (GetExecInfo(uid) != skill)
            return;
    }
}

int CSkillMgr::GetHitEffectID(int uid) const
{
    const CSkillExecInfo* skill = GetExecInfo(uid);
    if (!skill || !skill->skill)
        return 0;
    for (const BIND_INFO& bind : skill->skill->triDamage.binds)
        if (bind.type == kSimpleEffectBind)
            return bind.GetParam(0);
    return 0;
}
