// The frame step of the skill runner: the start phase of each running skill and the life of its
// hit areas (steps): start, movement in every move mode, chaining, hit checks and end.
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CDrawNodeMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kDisplacementType = 4;
// Parameter numbers in an effect bind: when the first reads 1, RunStep keeps the effect on its
// moving area, offset by the other two as distance and degrees.
constexpr int kEffectPosTypeParam = 8;
constexpr int kEffectOffsetDistParam = 6;
constexpr int kEffectOffsetAngleParam = 7;
constexpr float kRadiansPerDegree = static_cast<float>(M_PI) / 180.0f;
// A homing area closer than this to its goal on both axes stays where it is.
constexpr float kHomingRest = 11.0f;
// The debugging circles of the hit areas.
constexpr engine::Color4F kRadioColour{1, 1, 0, 0.3f};
// A dash without a timed hold takes this long.
constexpr float kShortDashSeconds = 0.1f;

bool isEffectBind(const BIND_INFO& bind) { return bind.type == 3 || bind.type == 12; }

engine::Vec2 positionOf(const CChara& chara)
{
    return {static_cast<float>(chara.GetWorldPosX()), static_cast<float>(chara.GetWorldPosY())};
}

int countDisplacements(const std::vector<BIND_INFO>& binds)
{
    int count = 0;
    for (const BIND_INFO& bind : binds)
        count += bind.type == kDisplacementType ? 1 : 0;
    return count;
}

// A non-negative pseudo-random number modulo range; an empty range gives 0.
int randomBelow(long range) { return range > 0 ? static_cast<int>(lrand48() % range) : 0; }

// Step numbers in the skill data need not exist, so they are checked here before they index the
// step arrays.
bool isStepIndex(const CSkillExecInfo& skill, int index) { return index >= 0 && index < skill.StepCount(); }

// Aims afresh on each call, so a moving goal is followed. With the goal at (100, 0), the area at
// (0, 0), speed 200 and dt 0.1 it moves to (20, 0); from (92, 0) the gap of 8 lies inside the rest
// zone and it stays.
void moveToward(ATTACK_RADIO_EXEC_INFO& run, engine::Vec2 goal, int speed, float dt)
{
    if (std::fabs(goal.x - run.x) < kHomingRest && std::fabs(goal.y - run.y) < kHomingRest)
        return;
    const float b = std::atan2(goal.y - run.y, goal.x - run.x);
    run.velocityX = static_cast<float>(speed) * std::cos(b);
    run.velocityY = static_cast<float>(speed) * std::sin(b);
    run.x += run.velocityX * dt;
    run.y += run.velocityY * dt;
}

// Sets the area on the circle instead of moving it there, so the first call jumps from the
// starting centre to the rim. angularSpeed is in radians per second.
void orbit(ATTACK_RADIO_EXEC_INFO& run, engine::Vec2 centre, float dt)
{
    run.angle += run.angularSpeed * dt;
    run.x = centre.x + static_cast<float>(run.orbitRadius) * std::cos(run.angle);
    run.y = centre.y + static_cast<float>(run.orbitRadius) * std::sin(run.angle);
}

void advance(ATTACK_RADIO_EXEC_INFO& run, float dt)
{
    run.x += run.velocityX * dt;
    run.y += run.velocityY * dt;
}

} // namespace

// Runs one frame. While _walking is set, ending a skill only marks it, which keeps the references
// held by UpdateOneSkill and its callees valid. The reload comes last because LoadSkillDataByName
// would only queue itself again during the walk.
void CSkillMgr::Update(float dt)
{
    if (paused)
        return;
    UpdateGroupSkill(dt);
    RemoveEndedSkills();
    _walking = true;
    // By key, so that skills started or ended by the hooks on the way leave the walk intact.
    for (auto it = running.begin(); it != running.end(); it = running.upper_bound(_walkingUid)) {
        // Kept before the update because the next entry is looked up from this key. A skill
        // started on the way under a higher uid still runs in this frame; a lower one waits for
        // the next.
        _walkingUid = it->first;
        if (!it->second.ended)
            UpdateOneSkill(it->second, dt);
    }
    _walking = false;
    _walkingUid = -1;
    RemoveEndedSkills();
    RunPendingReload();
}

void CSkillMgr::UpdateOneSkill(CSkillExecInfo& skill, float dt)
{
    skill.elapsed += dt;
    CChara* caster = GetCaster(skill);
    if (!caster) {
        engine::log("<CSkillMgr> the caster of skill %d (id %d) is gone; the skill ends", skill.skillId, skill.uid);
        EndOneGSEInfo(skill.uid);
        return;
    }
    // Read once, before the start phase, so a jump made there shifts the origin of the steps only
    // from the next frame on. A MODE_POS skill keeps the point it was cast at.
    const engine::Vec2 casterPos = skill.mode == CSkillExecInfo::MODE_POS
                                       ? engine::Vec2(static_cast<float>(skill.originX), static_cast<float>(skill.originY))
                                       : positionOf(*caster);
    if (!skill.started) {
        RunStartPhase(skill, caster, casterPos);
        if (skill.ended)
            return;
    }
    bool stepEndedNow = false;
    for (int i = 0; i < skill.StepCount(); ++i) {
        skill.currentStep = i;
        const int32_t before = skill.stepStates[i];
        if (before == CSkillExecInfo::STEP_DONE)
            continue;
        // The hooks of the previous step may have removed the caster.
        caster = GetCaster(skill);
        if (!caster) {
            EndOneGSEInfo(skill.uid);
            return;
        }
        // A step starts at its startTime, or as soon as another step has chained to it, since a
        // set parentStep outweighs the time. It then also runs in the same frame.
        if (before == CSkillExecInfo::STEP_WAITING) {
            const ATTACK_RADIO_EXEC_INFO& run = skill.stepRuns[i];
            if (skill.elapsed < skill.skill->steps[i].startTime && run.parentStep == -1)
                continue;
            StartStep(skill, caster, casterPos, i);
            if (skill.ended)
                return;
        }
        RunStep(skill, caster, casterPos, i, dt);
        if (skill.ended)
            return;
        stepEndedNow |= skill.stepStates[i] == CSkillExecInfo::STEP_DONE;
    }
    // A step that ended in this frame puts the end check off, so the skill outlives its last step
    // by at least a frame.
    if (!stepEndedNow && IsSkillFinished(skill))
        EndOneGSEInfo(skill.uid);
}

// Both the hold time and the steps must be over. holdTimeAct is in milliseconds: at 1500, a skill
// whose steps end after 0.4 seconds still lasts until 1.5. Without steps the hold time alone
// decides.
bool CSkillMgr::IsSkillFinished(const CSkillExecInfo& skill) const
{
    if (!skill.started || skill.elapsed < static_cast<float>(skill.skill->holdTimeAct) / 1000.0f)
        return false;
    for (int32_t state : skill.stepStates) {
        if (state != CSkillExecInfo::STEP_DONE)
            return false;
    }
    return true;
}

void CSkillMgr::RunStartPhase(CSkillExecInfo& skill, CChara* caster, engine::Vec2 casterPos)
{
    const CSkillData& data = *skill.skill;
    if (skill.mode != CSkillExecInfo::MODE_POS) {
        caster->DirToPoint(skill.targetX, skill.targetY);
        skill.casterDir = caster->GetDir();
        skill.casterFaceAngle = caster->GetFaceAngle();
    }
    if (data.moveDist != 0) {
        // The dash is made here only if neither the start list nor a step holds a displacement
        // bind; otherwise the count stays above zero and the caster is not moved by this block.
        skill.dashBindsLeft = countDisplacements(data.startBinds.binds);
        for (const ATTACK_RADIO_INFO& step : data.steps)
            skill.dashBindsLeft += countDisplacements(step.binds);
        if (skill.dashBindsLeft == 0 && skill.HasDash()) {
            if (data.holdTimeAct == 0) {
                caster->SetPos(skill.dashX, skill.dashY, true);
            } else {
                // Hold times from 1 to 99 ms are raised to 0.1 seconds, which keeps the speed from
                // growing without bound. A distance of 300 with holdTimeAct 500 gives t = 0.5 and
                // a speed of 600.
                const float t = data.holdTimeAct < 100 ? kShortDashSeconds : static_cast<float>(data.holdTimeAct) / 1000.0f;
                const float distance = std::hypot(static_cast<float>(skill.dashX - caster->GetWorldPosX()),
                                                  static_cast<float>(skill.dashY - caster->GetWorldPosY()));
                caster->MoveToAction(skill.dashX, skill.dashY, static_cast<int>(distance / t), false);
            }
        }
    }
    _inStartList = true;
    const std::vector<BIND_INFO>& binds = data.startBinds.binds;
    // Slot i takes the result of bind i. Binds past kSkillBindSlots are not run, and a bind that
    // ends the skill stops the list.
    for (int i = 0; i < static_cast<int>(binds.size()) && i < kSkillBindSlots && !skill.ended; ++i)
        skill.startEffects[i] = ExecBindInfo(caster, &skill, casterPos, binds[i], -1, i);
    _inStartList = false;
    skill.started = true;
}

// Fixes the offset and centre first, since the binds are given the centre. The binds may end the
// skill, so the debugging circle comes after them: one started after the release would have
// nothing left to end it.
void CSkillMgr::StartStep(CSkillExecInfo& skill, CChara* caster, engine::Vec2 casterPos, int index)
{
    const ATTACK_RADIO_INFO& step = skill.skill->steps[index];
    ATTACK_RADIO_EXEC_INFO& run = skill.stepRuns[index];
    run.offsetAngle = step.offsetAngle;
    run.offsetDist = step.offsetDist;
    // Picks a random point in a sector. With randomAngleMin 30 and offsetAngle 90, r is 0 to 59
    // and the angle 30 to 89 degrees. If offsetAngle is not above the minimum, the angle is
    // randomAngleMin.
    if (step.randomOffset == 1) {
        const int r = randomBelow(step.offsetAngle - step.randomAngleMin);
        run.offsetAngle = step.randomAngleMin + r;
        const long dist = step.offsetDist;
        // The root spreads the points evenly over the area instead of crowding them near the
        // origin: with offsetDist 100 a draw of 2500 gives 50, so a quarter of the draws land in
        // the inner half. With r at 0 the distance itself is drawn evenly.
        run.offsetDist = r == 0 ? randomBelow(dist) : static_cast<int>(std::sqrt(static_cast<double>(randomBelow(dist * dist))));
    }
    const engine::Vec2 origin = StepOrigin(skill, casterPos, index);
    const engine::Vec2 centre =
        GetExecPosInfo(caster, origin, skill.execAngle, run.offsetDist, run.offsetAngle, step.height);
    run.startX = run.x = centre.x;
    run.startY = run.y = centre.y;
    run.angle = skill.execAngle;
    // An orbit reads moveAngle as the turn per second and moveSpeed as the radius; straight flight
    // below reads them as a direction relative to execAngle and a speed.
    run.angularSpeed = static_cast<float>(step.moveAngle) * kRadiansPerDegree;
    run.orbitRadius = step.moveSpeed;
    // MoveStep circles these origin types around the skill's target point, so that point moves to
    // the area's own centre. The skill's steps share it: later ones that start from the target
    // point start here too.
    if (step.moveMode == 4 && (step.originType == 0 || step.originType == 2 || step.originType == 3)) {
        skill.targetX = static_cast<int>(centre.x);
        skill.targetY = static_cast<int>(centre.y);
    }
    skill.stepStates[index] = CSkillExecInfo::STEP_RUNNING;
    for (int i = 0; i < step.bindCount() && i < kSkillBindSlots && !skill.ended; ++i)
        run.effects[i] = ExecBindInfo(caster, &skill, centre, step.binds[i], index, i);
    if (skill.ended)
        return;
    run.radius = static_cast<float>(step.radius);
    // Growth per second: a radiusGrowth of 60 over a duration of 2 gives 30. The check on duration
    // prevents a division by zero.
    run.radiusRate = step.radiusGrowth != 0 && step.duration > 0 ? static_cast<float>(step.radiusGrowth) / step.duration : 0;
    if (showRadioState && run.radius > 0)
        run.drawNode = CDrawNodeMgr::Instance()->StartDrawNode(static_cast<int>(run.x), static_cast<int>(run.y),
                                                               static_cast<int>(run.radius * SkillScale(caster)),
                                                               kRadioColour);
    run.moving = !(step.originType == 1 || step.moveSpeed == 0);
    if (run.moving && step.moveMode != 1) {
        const float a = static_cast<float>(step.moveAngle) * kRadiansPerDegree + skill.execAngle;
        run.velocityX = static_cast<float>(step.moveSpeed) * std::cos(a);
        run.velocityY = static_cast<float>(step.moveSpeed) * std::sin(a);
    }
}

engine::Vec2 CSkillMgr::StepCentre(const CSkillExecInfo& skill, int index) const
{
    const ATTACK_RADIO_EXEC_INFO& run = skill.stepRuns[index];
    return {run.x, run.y};
}

// Finds where a step begins, before its own offset is applied. For originType 4 it may also store
// the live target's position in the skill, which is why the skill is not const.
engine::Vec2 CSkillMgr::StepOrigin(CSkillExecInfo& skill, engine::Vec2 casterPos, int index) const
{
    const ATTACK_RADIO_INFO& step = skill.skill->steps[index];
    const int parent = skill.stepRuns[index].parentStep;
    const engine::Vec2 targetPoint(static_cast<float>(skill.targetX), static_cast<float>(skill.targetY));
    switch (step.originType) {
    case 3:
        // A followStep of 0 means none, so step 0 cannot be named this way; it is reached as the
        // parent or as the last fallback.
        if (step.followStep != 0) {
            if (isStepIndex(skill, step.followStep))
                return StepCentre(skill, step.followStep);
            engine::logWarning("<CSkillMgr> skill %d step %d follows the missing step %d", skill.skillId, index,
                               step.followStep);
            return casterPos;
        }
        if (isStepIndex(skill, parent))
            return StepCentre(skill, parent);
        return index == 0 ? casterPos : StepCentre(skill, 0);
    case 2:
        return targetPoint;
    case 4:
        if (parent != -1)
            return isStepIndex(skill, parent) ? StepCentre(skill, parent) : targetPoint;
        if (const CChara* target = CCharaMgr::getInstance()->GetChara(skill.targetType, skill.targetIndex)) {
            skill.targetX = target->GetWorldPosX();
            skill.targetY = target->GetWorldPosY();
            return positionOf(*target);
        }
        // With the target gone, its last stored position serves.
        return targetPoint;
    default:
        return casterPos;
    }
}

// A slot does not tell which effect manager holds its id, so both are asked to end it. The ids go
// back to -1 so that ReleaseSkill does not end them a second time.
void CSkillMgr::EndStep(CSkillExecInfo& skill, int index)
{
    ATTACK_RADIO_EXEC_INFO& run = skill.stepRuns[index];
    for (int64_t& id : run.effects) {
        if (id == -1)
            continue;
        CSimpleEffMgr::getInstance()->EndSimpleEff(id);
        CAdvEffMgr::getInstance()->EndAdvEff(id);
        id = -1;
    }
    for (int32_t& id : run.sounds) {
        if (id != -1)
            CSoundMgr::instance()->StopSoundById(id);
        id = -1;
    }
    if (run.drawNode != -1)
        CDrawNodeMgr::Instance()->EndDrawNode(run.drawNode);
    run.drawNode = -1;
    skill.stepStates[index] = CSkillExecInfo::STEP_DONE;
}

// Makes a waiting step due and names the step it may start from. A higher index starts later in
// the same frame, a lower one in the next. A step already running or done is not restarted, and a
// target of 0 means no chain.
void CSkillMgr::ChainStep(CSkillExecInfo& skill, int from, int to)
{
    if (to == 0 || !isStepIndex(skill, to))
        return;
    if (to == from) {
        engine::logWarning("<CSkillMgr> skill %d step %d chains to itself", skill.skillId, from);
        return;
    }
    skill.stepRuns[to].parentStep = from;
}

void CSkillMgr::RunStep(CSkillExecInfo& skill, CChara* caster, engine::Vec2 casterPos, int index, float dt)
{
    const ATTACK_RADIO_INFO& step = skill.skill->steps[index];
    ATTACK_RADIO_EXEC_INFO& run = skill.stepRuns[index];
    // The age is raised at the end of RunStep, after this test: with duration 0.5 and dt 0.25 the
    // area acts in two frames and ends in the third. With duration 0 it ends without a hit check.
    if (step.duration <= run.stepElapsed) {
        EndStep(skill, index);
        if (step.moveMode == 3)
            ChainStep(skill, index, step.modeParam);
        return;
    }
    // Only moveMode 3 makes MoveStep return false, so modeParam is a step number here; in moveMode
    // 2 it is a percentage.
    if (!MoveStep(skill, caster, casterPos, index, dt)) {
        EndStep(skill, index);
        ChainStep(skill, index, step.modeParam);
        return;
    }
    for (int i = 0; i < step.bindCount() && i < kSkillBindSlots; ++i) {
        const BIND_INFO& bind = step.binds[i];
        if (run.effects[i] == -1 || !isEffectBind(bind) || bind.GetParam(kEffectPosTypeParam) != 1)
            continue;
        const engine::Vec2 at = GetExecPosInfo(caster, {run.x, run.y}, skill.execAngle,
                                               bind.GetParam(kEffectOffsetDistParam),
                                               bind.GetParam(kEffectOffsetAngleParam), 0);
        CSimpleEffMgr::getInstance()->SetEffectPos(run.effects[i], static_cast<int>(at.x), static_cast<int>(at.y));
        CAdvEffMgr::getInstance()->SetEffectPos(run.effects[i], static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // Grown after the move and before the hit check, so the circle and the check both use this
    // frame's place and size.
    run.radius += run.radiusRate * dt;
    if (run.drawNode != -1)
        CDrawNodeMgr::Instance()->SetDrawNodeInfo(run.drawNode, static_cast<int>(run.x), static_cast<int>(run.y),
                                                  static_cast<int>(run.radius * SkillScale(caster)));
    if (step.hitCount > 0 && skill.IsShowSkill())
        ExecDamage(ShowSkillDamage(skill, step));
    else if (skill.checkDamage)
        CheckDamage(caster, &skill, &step, &run);
    // The hooks may have ended the skill: its run state is then gone with it.
    if (!skill.ended)
        run.stepElapsed += dt;
}

// originType decides first: 1 stays with the caster, 4 with the target, and the other types use
// the switch below. A result of false tells RunStep to end the step and chain at once.
bool CSkillMgr::MoveStep(CSkillExecInfo& skill, const CChara* caster, engine::Vec2 casterPos, int index, float dt)
{
    const ATTACK_RADIO_INFO& step = skill.skill->steps[index];
    ATTACK_RADIO_EXEC_INFO& run = skill.stepRuns[index];
    if (step.originType == 1) {
        if (step.moveMode == 4)
            orbit(run, casterPos, dt);
        else if (step.moveMode == 5)
            moveToward(run, casterPos, step.moveSpeed, dt);
        else
            SetCentre(run, GetExecPosInfo(caster, casterPos, skill.execAngle, run.offsetDist, run.offsetAngle, step.height));
        return true;
    }
    if (step.originType == 4) {
        // Follows the target while it exists, then the last centre of the parent step. With
        // neither, the stored point stays as it is.
        if (const CChara* target = CCharaMgr::getInstance()->GetChara(skill.targetType, skill.targetIndex)) {
            skill.targetX = target->GetWorldPosX();
            skill.targetY = target->GetWorldPosY();
        } else if (isStepIndex(skill, run.parentStep)) {
            const engine::Vec2 parent = StepCentre(skill, run.parentStep);
            skill.targetX = static_cast<int>(parent.x);
            skill.targetY = static_cast<int>(parent.y);
        }
        const engine::Vec2 targetPoint(static_cast<float>(skill.targetX), static_cast<float>(skill.targetY));
        if (step.moveMode == 4)
            orbit(run, targetPoint, dt);
        else if (step.moveMode == 5)
            moveToward(run, targetPoint, step.moveSpeed, dt);
        else
            SetCentre(run, GetExecPosInfo(caster, targetPoint, skill.execAngle, run.offsetDist, run.offsetAngle, step.height));
        return true;
    }
    // moveMode 1 goes on even with a moveSpeed of 0, because its path depends on time alone.
    if (!run.moving && step.moveMode != 1)
        return true;
    switch (step.moveMode) {
    case 0:
        advance(run, dt);
        break;
    case 1: {
        // The share of the life at the end of this frame, so that the last frame reaches the caster.
        const float share = step.duration > 0 ? std::min(1.0f, (run.stepElapsed + dt) / step.duration) : 1.0f;
        // Uses the caster's current position, so the path bends after a moving caster. From startX
        // 100 to a caster at 300, a share of 0.5 gives 200.
        run.x = run.startX + (casterPos.x - run.startX) * share;
        run.y = run.startY + (casterPos.y - run.startY) * share;
        break;
    }
    case 2:
        // Slows once per waveSerial, however many frames that value lasts. The loss compounds:
        // with modeParam 30 a speed of 200 drops to 140 and then to 98.
        if (!run.hitSet.empty() && run.waveSerial != run.lastSlowSerial) {
            run.lastSlowSerial = run.waveSerial;
            const float keep = 1.0f - static_cast<float>(step.modeParam) / 100.0f;
            run.velocityX *= keep;
            run.velocityY *= keep;
        }
        advance(run, dt);
        break;
    case 3:
        // A confirmed hit hands over to the chained step at once.
        if (!run.hitSet.empty())
            return false;
        advance(run, dt);
        break;
    case 4:
        orbit(run, {static_cast<float>(skill.targetX), static_cast<float>(skill.targetY)}, dt);
        break;
    default:
        break;
    }
    return true;
}

void CSkillMgr::SetCentre(ATTACK_RADIO_EXEC_INFO& run, engine::Vec2 centre)
{
    run.x = centre.x;
    run.y = centre.y;
}

// Fills in a hit without target, wave or source position, directed by the caster's facing. An
// override of -1 falls back to the skill's own value; 0 is a real override.
SKILL_DAMAGE_INFO CSkillMgr::ShowSkillDamage(const CSkillExecInfo& skill, const ATTACK_RADIO_INFO& step) const
{
    const CSkillData& data = *skill.skill;
    return {.attackerType = skill.casterType,
            .attackerIndex = skill.casterIndex,
            .targetType = -1,
            .targetIndex = -1,
            .uid = skill.uid,
            .skillId = skill.skillId,
            .waveSerial = 0,
            .sourceX = 0,
            .sourceY = 0,
            .hitbackDist = step.hitbackOverride != -1 ? step.hitbackOverride : data.hitbackDist,
            .hitStay = step.hitStayOverride != -1 ? step.hitStayOverride : data.hitStay,
            .hitExtra = step.hitExtraOverride != -1 ? step.hitExtraOverride : data.hitExtra,
            .userParam1 = skill.userParam1,
            .userParam2 = skill.userParam2,
            .angle = skill.casterFaceAngle,
            .flag = 1};
}
