#pragma once
// The skill runner: turns every skill a script starts on a character into a running instance and
// advances it once per frame. It turns and dashes the caster, runs the skill's bound actions
// (actions, effects, sounds, camera shakes and zooms, time scaling, script hooks), spawns, moves
// and ends the skill's timed hit areas (steps), reports their hits to the scripts' damage hook,
// runs the group skill (one skill struck at several targets in turn), answers the scripts'
// planning queries, and cleans up every effect and sound a skill started when it ends.
// Main thread only; the hooks it calls may call back into it.

#include "FrameWork/FW_Util/UniqueIDMgr.h"
#include "FrameWork/battle/CSkillDataMgr.h"
#include "FrameWork/chara/CHARA_ID.h"
#include "engine/base/Geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class ArrayDelegate;
class CChara;

// Every bind list holds at most this many binds; effect and sound slots are kept per bind.
inline constexpr int kSkillBindSlots = 6;
using SkillEffectSlots = std::array<int64_t, kSkillBindSlots>;
using SkillSoundSlots = std::array<int32_t, kSkillBindSlots>;
inline constexpr SkillEffectSlots kNoSkillEffects{-1, -1, -1, -1, -1, -1};
inline constexpr SkillSoundSlots kNoSkillSounds{-1, -1, -1, -1, -1, -1};

// The run state of one step (a timed hit area) of a running skill.
struct ATTACK_RADIO_EXEC_INFO {
    float startX = 0, startY = 0;
    float x = 0, y = 0;
    // Radians: the execution angle at start, then the orbit angle.
    float angle = 0;
    float angularSpeed = 0;
    int32_t orbitRadius = 0;
    bool moving = false;
    float velocityX = 0, velocityY = 0;
    float radius = 0, radiusRate = 0;
    float stepElapsed = 0;
    SkillEffectSlots effects = kNoSkillEffects;
    SkillSoundSlots sounds = kNoSkillSounds;
    int32_t drawNode = -1;
    float lastCheckTime = 0, lastCheckX = 0, lastCheckY = 0;
    float nextWaveTime = 0;
    int32_t waveSerial = 0, lastSlowSerial = 0;
    // The characters the scripts confirmed as hit by this step in its current wave.
    std::set<CHARA_ID> hitSet;
    int32_t parentStep = -1;
    int32_t offsetAngle = 0;
    int32_t offsetDist = 0;

    // Back to the state of a step that has not started.
    void Reset() { *this = ATTACK_RADIO_EXEC_INFO(); }
};

// One running skill.
struct CSkillExecInfo {
    enum StepState : int32_t { STEP_WAITING = 0, STEP_RUNNING = 1, STEP_DONE = 2 };
    enum Mode : int32_t { MODE_NORMAL = 0, MODE_POS = 1, MODE_SHOW = 2, MODE_SHOW_VARIANT = 3 };

    int32_t uid = 0;
    int32_t skillId = 0;
    int32_t userParam1 = 0, userParam2 = 0;
    int32_t casterType = -1;
    int64_t casterIndex = -1;
    int32_t targetX = 0, targetY = 0;
    int32_t targetType = 0;
    int64_t targetIndex = 0;
    float execAngle = 0;
    int32_t casterDir = 2;
    int32_t originX = 0, originY = 0;
    float casterFaceAngle = 0;
    int32_t dashX = 0, dashY = 0;
    int32_t dashBindsLeft = 0;
    bool checkDamage = false;
    int32_t hitSerial = 0;
    const CSkillData* skill = nullptr;
    bool started = false;
    SkillEffectSlots startEffects = kNoSkillEffects;
    SkillSoundSlots startSounds = kNoSkillSounds;
    std::vector<int32_t> stepStates;
    std::vector<ATTACK_RADIO_EXEC_INFO> stepRuns;
    int32_t currentStep = -1;
    bool uidOwned = false;
    float elapsed = 0;
    bool damaged = false;
    CHARA_ID lockTarget{0, 0};
    int32_t effectLayer = 2;
    int32_t mode = MODE_NORMAL;
    bool actionHeld = false;
    bool cameraZoomed = false;
    bool effectsEnabled = true;
    // Effects and looping sounds of the on-hit binds that do not end by themselves.
    std::vector<int64_t> hitEffects;
    std::vector<int32_t> hitSounds;
    // Ended while the frame's update still walks the running skills: cleaned up already,
    // removed from the table once the walk is over.
    bool ended = false;

    bool IsShowSkill() const { return mode == MODE_SHOW || mode == MODE_SHOW_VARIANT; }
    bool HasDash() const { return dashX != 0 || dashY != 0; }
    int StepCount() const { return static_cast<int>(stepRuns.size()); }
};

// The group skill: one skill struck at several targets, one strike after the other.
struct GROUP_SKILL_EXEC_INFO {
    int32_t groupSkillId = 0;
    int32_t strikeCount = 0;
    std::vector<CHARA_ID> strikes;
    int32_t currentUid = -1;
    int32_t strikeIndex = 0;
    float groupElapsed = 0;
    float afterHitDelay = 0.2f;
    float noHitTimeout = 0.4f;
    bool singleTarget = false;
    float baseAngle = 0;
    bool groupRunning = false;
};

// The 16 values the damage hook receives, in the order they are pushed.
struct SKILL_DAMAGE_INFO {
    int32_t attackerType = 0;
    int64_t attackerIndex = 0;
    int32_t targetType = -1;
    int64_t targetIndex = -1;
    int32_t uid = 0;
    int32_t skillId = 0;
    int32_t waveSerial = 0;
    int32_t sourceX = 0, sourceY = 0;
    int32_t hitbackDist = 0;
    int32_t hitStay = 0;
    int32_t hitExtra = 0;
    int32_t userParam1 = 0, userParam2 = 0;
    float angle = 0;
    int32_t flag = 1;
};

// Everything a running skill is created from.
struct SKILL_START_INFO {
    int32_t uid = 0;
    const CSkillData* skill = nullptr;
    int32_t casterType = -1;
    int64_t casterIndex = -1;
    int32_t x = 0, y = 0;
    bool checkDamage = true;
    bool uidOwned = false;
    int32_t userParam1 = 0, userParam2 = 0;
    bool effectsEnabled = true;
    int32_t targetType = 0;
    int64_t targetIndex = 0;
    int32_t mode = CSkillExecInfo::MODE_NORMAL;
};

class CSkillMgr {
public:
    static constexpr int kFirstSlot = 0;
    static constexpr int kLastSlot = 99;
    static constexpr int kShowSkillUidBase = 99999000;
    static constexpr int kSkillActionCode = 6;
    static constexpr int kDummyEffectLayer = 6;
    static constexpr int kMapEffectLayer = 2;
    static constexpr int kScreenEffectLayer = 6;

    static CSkillMgr* getInstance();
    // Discards the running skills and forgets the manager (process exit, tests).
    static void destroyInstance();

    CSkillMgr();
    ~CSkillMgr();
    CSkillMgr(const CSkillMgr&) = delete;
    CSkillMgr& operator=(const CSkillMgr&) = delete;

    // Starting.
    int StartRoleSkill(int skillId, int x, int y, int& outTileX, int& outTileY, int userParam1, int userParam2,
                       int targetType, int64_t targetIndex);
    int StartRolePosSkill(int skillId, int x, int y, int userParam1, int userParam2);
    void StartSkill(int uid, int skillId, int casterType, int64_t casterIndex, int x, int y, int dashX, int dashY,
                    bool checkDamage, int userParam1, int userParam2, bool effectsEnabled, int targetType,
                    int64_t targetIndex);
    int StartShowSkill(int skillId, int casterType, int64_t casterIndex, int x, int y, int userParam1, int userParam2,
                       bool variant);
    // Accepted and ignored (their arguments are not read).
    void StartPosSkill() {}
    void PushSkillHit() {}
    void PushSkillBuff() {}
    void StartRoleSKillAction(int skillId);
    void StartRoleGroupSkill(int skillId, ArrayDelegate* characters, int strikes, float afterHitDelay,
                             float noHitTimeout, int unused1, int unused2);

    // Control.
    void Update(float dt);
    void NotifySkill(int uid, int kind);
    void NotifySkillHit(int uid, int targetType, int64_t targetIndex);
    bool IsSkillEnd(int uid) const;
    bool IsSkillCheckDamage(int uid) const;
    bool IsSkillAlreadyDamage(int uid) const;
    void StopUseSkill(int casterType, int64_t casterIndex);
    void StopAll();
    void Destroy();
    void Pause();
    void Resume();
    void LoadSkillData();
    void LoadSkillDataByName(const char* name);
    CSkillDataMgr* GetSkillDataMgr() { return &data; }
    void RegistScriptDamageFunc(int handler) { damageHandler = handler; }
    void RegistScriptGroupSkillFunc(int handler) { groupSkillHandler = handler; }
    void RegistScriptSkillExShowFunc(int handler) { skillExShowHandler = handler; }
    void SetPlayerSkillScale(bool on) { playerSkillScale = on; }
    void SetDefaultKill(bool on) { defaultKill = on; }
    void ShowRadioState(bool on) { showRadioState = on; }
    int GetMoveTileX() const { return moveTileX; }
    int GetMoveTileY() const { return moveTileY; }

    // Queries.
    int GetHitEffectID(int uid) const;
    int GetSkillLockRange(int skillId, bool force, int charType, int64_t charIndex) const;
    ArrayDelegate* GetSkillHitArray(int casterType, int64_t casterIndex, int skillId) const;
    ArrayDelegate* GetSkillDirHitArray(int casterType, int64_t casterIndex, int skillId) const;
    bool CheckSkillHitTarget(int casterType, int64_t casterIndex, int skillId, int targetType,
                             int64_t targetIndex) const;
    int GetSkillMoveDist(int skillId) const;
    int GetSkillHitbackDist(int skillId) const;
    int GetSkillHitStay(int skillId) const;
    int GetSkillLockType(int skillId) const;
    int GetSkillHoldTimeAct(int skillId) const;
    int GetSkillHoldTimeMove(int skillId) const;
    void GetSkillHoldTime(int skillId, int& act, int& move) const;
    int GetSkillHitCount(int skillId) const;
    void GetSkillPreviewRange(int skillId, int& range1, int& range2, int& range3) const;
    std::vector<float> GetSkillPreviewRangeInfo(int skillId) const;
    bool IsSkillExsit(int skillId) const { return data.IsSkillDataExsit(skillId); }

    // Internal operations, public for the hit half and for tests.
    // At least one damage call was made.
    bool CheckDamage(CChara* caster, CSkillExecInfo* skill, const ATTACK_RADIO_INFO* step, ATTACK_RADIO_EXEC_INFO* run);
    void ExecDamage(const SKILL_DAMAGE_INFO& info);
    void DefaultDamageFunc(int targetType, int64_t targetIndex);
    void ExecHit(CSkillExecInfo* skill);
    int StartSubGroupSkill(int skillId, int x, int y, CHARA_ID target, int userParam1, int userParam2);
    int GetSkillFirstRangeDist(const CSkillData* skill) const;
    // The group skill's share of Update.
    void UpdateGroupSkill(float dt);

    // A point dist pixels from origin along angle (plus angleOffsetDeg), raised by height; whole pixels.
    engine::Vec2 GetExecPosInfo(const CChara* caster, engine::Vec2 origin, float angle, int dist, int angleOffsetDeg,
                                int height) const;
    // Runs one bound action; the effect id it started, or -1.
    int64_t ExecBindInfo(CChara* caster, CSkillExecInfo* skill, engine::Vec2 point, const BIND_INFO& bind,
                         int stepIndex, int bindIndex);
    // Creates the running skill; null when the id runs already or the caster does not exist.
    CSkillExecInfo* StartSkillPtr(const SKILL_START_INFO& start);
    // Ends a running skill: its id slot, camera zoom, held action, effects, sounds and draw nodes.
    void EndOneGSEInfo(int uid);

    // The running skill with that id, null when it is not running.
    CSkillExecInfo* GetExecInfo(int uid);
    const CSkillExecInfo* GetExecInfo(int uid) const;
    // The caster while it exists.
    CChara* GetCaster(const CSkillExecInfo& skill) const;
    // The caster's global scale when skills scale with it, else 1.
    float SkillScale(const CChara* caster) const;
    // The unique id of the player's own skill in the next free slot, -1 when every slot is taken.
    int TakeRoleSkillUid();

    CUniqueIDMgr uidSlots{kFirstSlot, kLastSlot};
    std::map<int32_t, CSkillExecInfo> running;
    CSkillDataMgr data;
    bool showRadioState = false;
    int32_t damageHandler = -1;
    int32_t groupSkillHandler = -1;
    int32_t skillExShowHandler = -1;
    GROUP_SKILL_EXEC_INFO group;
    bool playerSkillScale = false;
    bool paused = false;
    int32_t moveTileX = 0, moveTileY = 0;
    bool defaultKill = false;

private:
    void UpdateOneSkill(CSkillExecInfo& skill, float dt);
    void RunStartPhase(CSkillExecInfo& skill, CChara* caster, engine::Vec2 casterPos);
    void StartStep(CSkillExecInfo& skill, CChara* caster, engine::Vec2 casterPos, int index);
    void RunStep(CSkillExecInfo& skill, CChara* caster, engine::Vec2 casterPos, int index, float dt);
    engine::Vec2 StepOrigin(CSkillExecInfo& skill, engine::Vec2 casterPos, int index) const;
    engine::Vec2 StepCentre(const CSkillExecInfo& skill, int index) const;
    // Moves the area for this frame; false when a confirmed hit hands over to the chained step.
    bool MoveStep(CSkillExecInfo& skill, const CChara* caster, engine::Vec2 casterPos, int index, float dt);
    static void SetCentre(ATTACK_RADIO_EXEC_INFO& run, engine::Vec2 centre);
    SKILL_DAMAGE_INFO ShowSkillDamage(const CSkillExecInfo& skill, const ATTACK_RADIO_INFO& step) const;
    void EndStep(CSkillExecInfo& skill, int index);
    void ChainStep(CSkillExecInfo& skill, int from, int to);
    bool IsSkillFinished(const CSkillExecInfo& skill) const;
    engine::Vec2 ComputeDashPoint(const CSkillData& skill, const CChara& caster, int x, int y,
                                  bool withOccupancy) const;
    void RunActionBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind);
    void RunDisplacementBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind);
    void RunFadeBind(CSkillExecInfo* skill, const BIND_INFO& bind, int stepIndex);
    void RunSoundBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind, int stepIndex, int bindIndex);
    void RunTimeScaleBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind);
    int64_t RunEffectBind(CChara* caster, CSkillExecInfo* skill, engine::Vec2 point, const BIND_INFO& bind,
                          int stepIndex);
    // Frame range, scale, blend, colour, rotation and the stretch along the dash.
    void ApplyEffectLook(const CChara* caster, const CSkillExecInfo* skill, int64_t id, const BIND_INFO& bind);
    void ReleaseSkill(CSkillExecInfo& skill);
    void RemoveEndedSkills();
    template <typename Pred>
    void EndSkillsWhere(Pred&& pred);
    // A reload asked for by a hook during the frame's walk.
    void RunPendingReload();

    // Set while Update walks the running skills: ending one then only marks it.
    bool _walking = false;
    int32_t _walkingUid = -1;
    // Set while the start binds run (the start and on-hit lists both run with step index -1).
    bool _inStartList = false;
    bool _pendingReload = false;
    std::string _pendingReloadName;
};
