/*
 * Starts, finds, stops and releases the running skills, which live in one map keyed by uid. The
 * start methods settle the uid, StartSkillPtr fills the entry, and the caller may then add a dash
 * point; binds and steps wait for Update. EndOneGSEInfo marks an entry, releases what it holds and
 * erases it, but during the frame's walk the erasing is left to RemoveEndedSkills. Running skills
 * point into the data table, so a reload stops them first and waits for the end of the walk.
 */
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CDrawNodeMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "engine/base/Log.h"

#include <cmath>

namespace {

CSkillMgr* gInstance = nullptr;

constexpr int kTileSize = 32;
// A player index of -1 counts as this in the unique id.
constexpr int64_t kNoIndexInUid = 99999;

// Undoes the uids built below, which add slot * 10 to a larger base: 42070 gives 70 / 10 = 7. This
// needs slots below 100 and a base that is a multiple of 1000.
int slotOfUid(int uid) { return (uid % 1000) / 10; }

void endEffects(const SkillEffectSlots& effects)
{
    for (int64_t id : effects) {
        if (id == -1)
            continue;
        CSimpleEffMgr::getInstance()->EndSimpleEff(id);
        CAdvEffMgr::getInstance()->EndAdvEff(id);
    }
}

void stopSounds(const SkillSoundSlots& sounds)
{
    for (int32_t id : sounds) {
        if (id != -1)
            CSoundMgr::instance()->StopSoundById(id);
    }
}

} // namespace

// The first call creates the manager, and a call after destroyInstance creates a new one, so a
// pointer must not be kept across that.
CSkillMgr* CSkillMgr::getInstance()
{
    if (!gInstance)
        gInstance = new CSkillMgr();
    return gInstance;
}

void CSkillMgr::destroyInstance()
{
    delete gInstance;
    gInstance = nullptr;
}

CSkillMgr::CSkillMgr() = default;
CSkillMgr::~CSkillMgr() = default;

// ---- lookups ----

CSkillExecInfo* CSkillMgr::GetExecInfo(int uid)
{
    // An ended skill counts as gone, although its entry may stay in the map until the frame's walk
    // is over.
    const auto found = running.find(uid);
    return found != running.end() && !found->second.ended ? &found->second : nullptr;
}

const CSkillExecInfo* CSkillMgr::GetExecInfo(int uid) const
{
    const auto found = running.find(uid);
    return found != running.end() && !found->second.ended ? &found->second : nullptr;
}

CChara* CSkillMgr::GetCaster(const CSkillExecInfo& skill) const
{
    return CCharaMgr::getInstance()->GetChara(skill.casterType, skill.casterIndex);
}

float CSkillMgr::SkillScale(const CChara* caster) const
{
    return playerSkillScale && caster ? caster->GetGlobalScale() : 1.0f;
}

// Gives the point dist away from origin, cut to whole numbers. angle is in radians, angleOffsetDeg
// in degrees, and height raises the point by lowering y. With origin (100, 200), angle 0, no
// offset angle, dist 50, height 10 and a scale of 2, y becomes 180, the distance 100 and the
// result (200, 180).
engine::Vec2 CSkillMgr::GetExecPosInfo(const CChara* caster, engine::Vec2 origin, float angle, int dist,
                                       int angleOffsetDeg, int height) const
{
    const float s = SkillScale(caster);
    float x = std::trunc(origin.x);
    float y = std::trunc(origin.y - static_cast<float>(height) * s);
    if (angleOffsetDeg != 0)
        angle += static_cast<float>(angleOffsetDeg) * static_cast<float>(M_PI) / 180.0f;
    const float d = std::trunc(static_cast<float>(dist) * s);
    if (d != 0) {
        x = std::trunc(x + d * std::cos(angle));
        y = std::trunc(y + d * std::sin(angle));
    }
    return {x, y};
}

// ---- starting ----

int CSkillMgr::TakeRoleSkillUid()
{
    CChara* role = CCharaMgr::getInstance()->GetRole();
    // The slot stays taken until ReleaseSkill returns it or, after a failed start, the caller
    // does.
    const int slot = uidSlots.GetUniqueID();
    if (slot == CUniqueIDMgr::NO_FREE_ID) {
        engine::logError("<CSkillMgr> every skill id slot is in use");
        return -1;
    }
    const int64_t index = role && role->GetIndex() != -1 ? role->GetIndex() : kNoIndexInUid;
    // Index 42 with slot 7 gives 42070. The mask keeps the low 20 bits, so the product is at most
    // 1048575000 and fits an int. Without an index the player counts as 99999, as -1 would be
    // masked to 1048575.
    return static_cast<int>((index & 0xFFFFF) * 1000 + slot * 10);
}

engine::Vec2 CSkillMgr::ComputeDashPoint(const CSkillData& skill, const CChara& caster, int x, int y,
                                         bool withOccupancy) const
{
    int dist = skill.moveDist;
    bool stopShort = false;
    // For lockType 1 the distance comes from GetSkillFirstRangeDist instead of moveDist, and the
    // map gets stopShort as true.
    if (skill.lockType == 1) {
        dist = GetSkillFirstRangeDist(&skill);
        stopShort = true;
    }
    return CGameMap::instance()->getStraightPoint(caster.GetWorldPosX(), caster.GetWorldPosY(), x, y,
                                                  skill.dashSearchMode, dist, withOccupancy, stopShort);
}

// Creates the entry without running binds or steps. Returns null for a missing skill or caster and
// for a uid still in use. A caller that wants a dash sets its point right after this, because the
// start phase reads it.
CSkillExecInfo* CSkillMgr::StartSkillPtr(const SKILL_START_INFO& start)
{
    if (!start.skill)
        return nullptr;
    const auto existing = running.find(start.uid);
    if (existing != running.end()) {
        // A skill ended during this frame's walk is only marked; its entry can go now unless the
        // walk is inside it.
        if (!existing->second.ended || existing->second.uid == _walkingUid) {
            engine::logWarning("<CSkillMgr> skill id %d is running already", start.uid);
            return nullptr;
        }
        // ReleaseSkill gives the slot back at once, so a new start can draw the uid of an ended
        // entry that is not erased yet.
        running.erase(existing);
    }
    CChara* caster = CCharaMgr::getInstance()->GetChara(start.casterType, start.casterIndex);
    if (!caster) {
        engine::logWarning("<CSkillMgr> no caster %d/%lld for skill %d", start.casterType,
                           static_cast<long long>(start.casterIndex), start.skill->id);
        return nullptr;
    }
    CSkillExecInfo& skill = running[start.uid];
    skill.uid = start.uid;
    skill.skillId = start.skill->id;
    skill.skill = start.skill;
    skill.userParam1 = start.userParam1;
    skill.userParam2 = start.userParam2;
    skill.casterType = start.casterType;
    skill.casterIndex = start.casterIndex;
    skill.targetX = start.x;
    skill.targetY = start.y;
    skill.targetType = start.targetType;
    skill.targetIndex = start.targetIndex;
    skill.checkDamage = start.checkDamage;
    skill.uidOwned = start.uidOwned;
    skill.effectsEnabled = start.effectsEnabled;
    skill.mode = start.mode;
    const int casterX = caster->GetWorldPosX(), casterY = caster->GetWorldPosY();
    // Points from the caster to the aimed point, also in MODE_POS, where the origin is the aimed
    // point itself. If both points are equal the angle is 0.
    skill.execAngle = std::atan2(static_cast<float>(start.y - casterY), static_cast<float>(start.x - casterX));
    skill.originX = start.mode == CSkillExecInfo::MODE_POS ? start.x : casterX;
    skill.originY = start.mode == CSkillExecInfo::MODE_POS ? start.y : casterY;
    skill.casterDir = caster->GetDir();
    skill.casterFaceAngle = caster->GetFaceAngle();
    skill.effectLayer = start.casterType == CHARA_ID::kDummyType ? kDummyEffectLayer : kMapEffectLayer;
    const size_t steps = start.skill->steps.size();
    // Both arrays get one element per step of the skill, so an index that passes isStepIndex is
    // valid in each of them.
    skill.stepStates.assign(steps, CSkillExecInfo::STEP_WAITING);
    skill.stepRuns.resize(steps);
    return &skill;
}

int CSkillMgr::StartRoleSkill(int skillId, int x, int y, int& outTileX, int& outTileY, int userParam1, int userParam2,
                              int targetType, int64_t targetIndex)
{
    outTileX = 0;
    outTileY = 0;
    const CSkillData* data = this->data.GetSkillData(skillId);
    CChara* role = CCharaMgr::getInstance()->GetRole();
    if (!data || !role) {
        engine::logWarning("<CSkillMgr> cannot start skill %d for the player", skillId);
        return -1;
    }
    const int uid = TakeRoleSkillUid();
    if (uid == -1)
        return -1;
    CSkillExecInfo* skill = StartSkillPtr({.uid = uid, .skill = data, .casterType = role->GetCharTypeID(),
                                           .casterIndex = role->GetIndex(), .x = x, .y = y, .checkDamage = true,
                                           .uidOwned = true, .userParam1 = userParam1, .userParam2 = userParam2,
                                           .effectsEnabled = true, .targetType = targetType,
                                           .targetIndex = targetIndex});
    if (!skill) {
        // The failed start left no entry for ReleaseSkill to work on, so the slot has to go back
        // here.
        uidSlots.RemoveUniqueID(slotOfUid(uid));
        return -1;
    }
    if (data->moveDist != 0) {
        const engine::Vec2 dash = ComputeDashPoint(*data, *role, x, y, data->dashSearchMode != 1);
        skill->dashX = static_cast<int>(dash.x);
        skill->dashY = static_cast<int>(dash.y);
        // Turns map coordinates into tiles of 32: a dash to x = 100 ends on tile 3. Skills without
        // a dash report tile (0, 0).
        outTileX = static_cast<int>(std::trunc(dash.x / kTileSize));
        outTileY = static_cast<int>(std::trunc(dash.y / kTileSize));
    }
    moveTileX = outTileX;
    moveTileY = outTileY;
    return uid;
}

// The skill starts from the aimed point instead of the caster and gets no dash point.
int CSkillMgr::StartRolePosSkill(int skillId, int x, int y, int userParam1, int userParam2)
{
    const CSkillData* data = this->data.GetSkillData(skillId);
    CChara* role = CCharaMgr::getInstance()->GetRole();
    if (!data || !role) {
        engine::logWarning("<CSkillMgr> cannot start position skill %d for the player", skillId);
        return -1;
    }
    const int uid = TakeRoleSkillUid();
    if (uid == -1)
        return -1;
    if (!StartSkillPtr({.uid = uid, .skill = data, .casterType = role->GetCharTypeID(),
                        .casterIndex = role->GetIndex(), .x = x, .y = y, .checkDamage = true, .uidOwned = true,
                        .userParam1 = userParam1, .userParam2 = userParam2, .effectsEnabled = true,
                        .mode = CSkillExecInfo::MODE_POS})) {
        uidSlots.RemoveUniqueID(slotOfUid(uid));
        return -1;
    }
    return uid;
}

// The caller supplies the uid, so uidOwned is false and no slot is returned when the skill ends.
void CSkillMgr::StartSkill(int uid, int skillId, int casterType, int64_t casterIndex, int x, int y, int dashX,
                           int dashY, bool checkDamage, int userParam1, int userParam2, bool effectsEnabled,
                           int targetType, int64_t targetIndex)
{
    const CSkillData* data = this->data.GetSkillData(skillId);
    if (!data) {
        engine::logWarning("<CSkillMgr> no skill %d", skillId);
        return;
    }
    CSkillExecInfo* skill = StartSkillPtr({.uid = uid, .skill = data, .casterType = casterType,
                                           .casterIndex = casterIndex, .x = x, .y = y, .checkDamage = checkDamage,
                                           .uidOwned = false, .userParam1 = userParam1, .userParam2 = userParam2,
                                           .effectsEnabled = effectsEnabled, .targetType = targetType,
                                           .targetIndex = targetIndex});
    if (!skill)
        return;
    // A dash of (-1, -1) asks for the point to be worked out here, with withOccupancy false.
    // GetCaster can be dereferenced because StartSkillPtr has just found the same caster.
    if (dashX == -1 && dashY == -1) {
        if (data->moveDist != 0) {
            const engine::Vec2 dash = ComputeDashPoint(*data, *GetCaster(*skill), x, y, false);
            skill->dashX = static_cast<int>(dash.x);
            skill->dashY = static_cast<int>(dash.y);
        } else {
            skill->dashX = 0;
            skill->dashY = 0;
        }
    } else {
        skill->dashX = dashX;
        skill->dashY = dashY;
    }
}

// Show skills run with checkDamage false; RunStep reports their damage through ShowSkillDamage
// instead. The caster is looked up before a slot is taken, so that failure has nothing to give
// back.
int CSkillMgr::StartShowSkill(int skillId, int casterType, int64_t casterIndex, int x, int y, int userParam1,
                              int userParam2, bool variant)
{
    const CSkillData* data = this->data.GetSkillData(skillId);
    if (!data || !CCharaMgr::getInstance()->GetChara(casterType, casterIndex)) {
        engine::logWarning("<CSkillMgr> cannot start show skill %d", skillId);
        return -1;
    }
    const int slot = uidSlots.GetUniqueID();
    if (slot == CUniqueIDMgr::NO_FREE_ID) {
        engine::logError("<CSkillMgr> every skill id slot is in use");
        return -1;
    }
    const int uid = kShowSkillUidBase + slot * 10;
    CSkillExecInfo* skill = StartSkillPtr(
        {.uid = uid, .skill = data, .casterType = casterType, .casterIndex = casterIndex, .x = x, .y = y,
         .checkDamage = false, .uidOwned = true, .userParam1 = userParam1, .userParam2 = userParam2,
         .effectsEnabled = true, .mode = variant ? CSkillExecInfo::MODE_SHOW_VARIANT : CSkillExecInfo::MODE_SHOW});
    if (!skill) {
        uidSlots.RemoveUniqueID(slot);
        return -1;
    }
    if (data->moveDist != 0) {
        const engine::Vec2 dash = ComputeDashPoint(*data, *GetCaster(*skill), x, y, data->dashSearchMode != 1);
        // A result of (0, 0) is taken as no dash point, and the aimed point is used instead.
        const bool none = dash.x == 0 && dash.y == 0;
        skill->dashX = none ? x : static_cast<int>(dash.x);
        skill->dashY = none ? y : static_cast<int>(dash.y);
    }
    return uid;
}

void CSkillMgr::StartRoleSKillAction(int skillId)
{
    CChara* role = CCharaMgr::getInstance()->GetRole();
    if (role && data.IsSkillDataExsit(skillId))
        role->SetActionSpecial(kSkillActionCode, false, false, false, false);
}

// ---- control ----

void CSkillMgr::NotifySkill(int uid, int kind)
{
    // Kind 0 ends the skill and kind 1 passes on a hit; other kinds, and uids that are not
    // running, are ignored.
    CSkillExecInfo* skill = GetExecInfo(uid);
    if (!skill)
        return;
    if (kind == 0)
        EndOneGSEInfo(uid);
    else if (kind == 1)
        ExecHit(skill);
}

// Also true for a uid that was never started.
bool CSkillMgr::IsSkillEnd(int uid) const { return GetExecInfo(uid) == nullptr; }

bool CSkillMgr::IsSkillCheckDamage(int uid) const
{
    const CSkillExecInfo* skill = GetExecInfo(uid);
    return skill && skill->checkDamage;
}

bool CSkillMgr::IsSkillAlreadyDamage(int uid) const
{
    const CSkillExecInfo* skill = GetExecInfo(uid);
    return skill && skill->damaged;
}

template <typename Pred>
void CSkillMgr::EndSkillsWhere(Pred&& pred)
{
    // By key: ending a skill outside the frame's walk removes its entry.
    for (auto it = running.begin(); it != running.end();) {
        // Copied first, because ending the skill may erase the entry the iterator stands on; the
        // walk then goes on from the key.
        const int32_t uid = it->first;
        if (!it->second.ended && pred(it->second))
            EndOneGSEInfo(uid);
        it = running.upper_bound(uid);
    }
}

// Ends the caster's skills that are still within their hold time; later ones run on. With
// holdTimeAct 800 a skill at 0.5 seconds ends and one at 0.9 stays. Casters are matched by index
// alone, and the first argument is unused.
void CSkillMgr::StopUseSkill(int, int64_t casterIndex)
{
    EndSkillsWhere([casterIndex](const CSkillExecInfo& skill) {
        return skill.casterIndex == casterIndex && skill.elapsed < static_cast<float>(skill.skill->holdTimeAct) / 1000.0f;
    });
}

void CSkillMgr::StopAll()
{
    EndSkillsWhere([](const CSkillExecInfo&) { return true; });
}

// Drops the skills without calling ReleaseSkill. During the walk they are only marked, because
// clearing the map would destroy the entry UpdateOneSkill is working on.
void CSkillMgr::Destroy()
{
    if (_walking) {
        for (auto& entry : running)
            entry.second.ended = true;
    } else {
        running.clear();
    }
    // Nothing runs under the slots any more: keeping them taken would only lose ids for good.
    uidSlots.RemoveAllUniqueID();
}

// While paused, Update returns before it adds time, so the skills go on from the same moment after
// Resume.
void CSkillMgr::Pause()
{
    paused = true;
    CCharaMgr::getInstance()->Pause();
    CSimpleEffMgr::getInstance()->Pause();
}

void CSkillMgr::Resume()
{
    paused = false;
    CCharaMgr::getInstance()->Resume();
    CSimpleEffMgr::getInstance()->Resume();
}

void CSkillMgr::LoadSkillData() { LoadSkillDataByName(nullptr); }

void CSkillMgr::LoadSkillDataByName(const char* name)
{
    // Running skills read their records from the table: they end before it is replaced, and a
    // hook inside the frame's walk waits for the walk to finish.
    StopAll();
    if (_walking) {
        _pendingReload = true;
        _pendingReloadName = name ? name : "";
        return;
    }
    RemoveEndedSkills();
    data.Init(name);
}

// Called once _walking is false. The load stops all skills again, which also catches those started
// after the request in the same walk. The name moves to a local so that the pointer passed on does
// not refer to a member the load may write.
void CSkillMgr::RunPendingReload()
{
    if (!_pendingReload)
        return;
    _pendingReload = false;
    const std::string name = std::move(_pendingReloadName);
    LoadSkillDataByName(name.c_str());
}

// ---- ending ----

void CSkillMgr::ReleaseSkill(CSkillExecInfo& skill)
{
    if (skill.uidOwned)
        uidSlots.RemoveUniqueID(slotOfUid(skill.uid));
    if (skill.cameraZoomed)
        CCamera::instance()->resetScaleMapCustom();
    if (CChara* caster = GetCaster(skill); caster && skill.actionHeld) {
        caster->Stop();
        caster->SetAction(0, true);
    }
    endEffects(skill.startEffects);
    stopSounds(skill.startSounds);
    // Steps that EndStep has closed hold -1 in their slots, so only what is still open is ended
    // here.
    for (ATTACK_RADIO_EXEC_INFO& run : skill.stepRuns) {
        endEffects(run.effects);
        stopSounds(run.sounds);
        if (run.drawNode != -1)
            CDrawNodeMgr::Instance()->EndDrawNode(run.drawNode);
        run.drawNode = -1;
    }
    for (int64_t id : skill.hitEffects) {
        CSimpleEffMgr::getInstance()->EndSimpleEff(id);
        CAdvEffMgr::getInstance()->EndAdvEff(id);
    }
    for (int32_t id : skill.hitSounds)
        CSoundMgr::instance()->StopSoundById(id);
}

// Marks the skill before releasing it, so a nested call for the same uid returns at once and the
// slot is given back only once. An unknown or ended uid is ignored.
void CSkillMgr::EndOneGSEInfo(int uid)
{
    const auto found = running.find(uid);
    if (found == running.end() || found->second.ended)
        return;
    found->second.ended = true;
    ReleaseSkill(found->second);
    if (!_walking)
        running.erase(found);
}

// Must not run during the walk: it would erase an entry that UpdateOneSkill and its callees still
// refer to.
void CSkillMgr::RemoveEndedSkills()
{
    std::erase_if(running, [](const auto& entry) { return entry.second.ended; });
}
