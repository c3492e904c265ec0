// The bound actions of a running skill: caster actions, camera shake and zoom, simple and advanced
// effects, displacement, effect fades, sounds, time scaling and the script show hook.
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CAdvEffect.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptCall.h"

#include <cmath>

namespace {

// These numbers are matched against the type stored in each bind, so changing one changes what
// existing skill data does. Types without an entry, such as 5 and 6, do nothing.
enum BindType {
    BIND_ACTION = 1,
    BIND_CAMERA_SHAKE = 2,
    BIND_EFFECT = 3,
    BIND_DISPLACEMENT = 4,
    BIND_CAMERA_ZOOM = 7,
    BIND_EFFECT_FADE = 8,
    BIND_SOUND = 9,
    BIND_TIME_SCALE = 10,
    BIND_SCRIPT_SHOW = 11,
    BIND_ADV_EFFECT = 12,
};

// The parameter block of the two effect types.
struct EffectBind {
    // Names the bind's parameters by position; 12 to 14 are not read. With posType 2, offsetDist
    // and offsetAngle serve as x and y offsets on the screen instead of a distance and an angle.
    int effectId, fps, playMode, scale, rotation, zType, offsetDist, offsetAngle, posType, rotateMode, blendMode,
        color, firstFrame, lastFrame;

    explicit EffectBind(const BIND_INFO& b)
        : effectId(b.GetParam(0)), fps(b.GetParam(1)), playMode(b.GetParam(2)), scale(b.GetParam(3)),
          rotation(b.GetParam(4)), zType(b.GetParam(5)), offsetDist(b.GetParam(6)), offsetAngle(b.GetParam(7)),
          posType(b.GetParam(8)), rotateMode(b.GetParam(9)), blendMode(b.GetParam(10)), color(b.GetParam(11)),
          firstFrame(b.GetParam(15)), lastFrame(b.GetParam(16))
    {
    }
};

constexpr float kDegreesPerRadian = 180.0f / static_cast<float>(M_PI);
// Frame rates from this value on mean "keep the action's own".
constexpr int kFirstKeptFps = 100;
// A target this close to the caster stops the displacement.
constexpr float kTargetBlocksDash = 100.0f;
constexpr int kSkillScaleGroup = 1;

float distance(float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); }

// Fades the simple effects in the slots to an alpha over a time, or sets the alpha at once when
// the duration is 0, in which case the fade direction plays no part. The two calls use different
// units: an alpha of 51 over 500 ms becomes 0.2 and 0.5 s for the fade, while SetEffectAlpha gets
// the plain 51.
void fadeEffects(const SkillEffectSlots& effects, const BIND_INFO& bind)
{
    const bool fadeIn = bind.GetParam(0) != 0;
    const int alpha = bind.GetParam(1);
    const int durationMs = bind.GetParam(2);
    CSimpleEffMgr* simple = CSimpleEffMgr::getInstance();
    for (int64_t id : effects) {
        // -1 marks a slot without an effect.
        if (id == -1)
            continue;
        if (durationMs != 0)
            simple->SetEffectFade(id, fadeIn, static_cast<float>(durationMs) / 1000.0f, static_cast<float>(alpha) / 255.0f);
        else
            simple->SetEffectAlpha(id, alpha);
    }
}

void timeScaleEffects(const SkillEffectSlots& effects, float factor, float seconds)
{
    for (int64_t id : effects) {
        if (id == -1)
            continue;
        // An id may no longer have an effect behind it, so a null result is skipped.
        if (CSimpleEffect* effect = CSimpleEffMgr::getInstance()->GetEffect(id))
            effect->SetFPSTimesLast(factor, seconds);
    }
}

} // namespace

// Runs one bind by its type and returns the id of the effect it started, or -1 for all other types
// and for failures. The skill's mode filters the work: MODE_POS skips actions and displacement,
// and MODE_SHOW skips the camera shake. A stepIndex of -1 means the bind belongs to the start list
// or the hit list, and _inStartList tells which, so it has to be right before this call.
int64_t CSkillMgr::ExecBindInfo(CChara* caster, CSkillExecInfo* skill, engine::Vec2 point, const BIND_INFO& bind,
                                int stepIndex, int bindIndex)
{
    if (!caster || !skill)
        return -1;
    const bool posSkill = skill->mode == CSkillExecInfo::MODE_POS;
    switch (bind.type) {
    case BIND_ACTION:
        if (!posSkill)
            RunActionBind(caster, skill, bind);
        return -1;
    case BIND_CAMERA_SHAKE:
        // Parameter 1 is the shake time in milliseconds; 300 becomes 0.3 s.
        if (skill->mode != CSkillExecInfo::MODE_SHOW)
            CCamera::instance()->SetShake(static_cast<float>(bind.GetParam(1)) / 1000.0f, bind.GetParam(0), bind.GetParam(2));
        return -1;
    case BIND_EFFECT:
    case BIND_ADV_EFFECT:
        return skill->effectsEnabled ? RunEffectBind(caster, skill, point, bind, stepIndex) : -1;
    case BIND_DISPLACEMENT:
        if (!posSkill)
            RunDisplacementBind(caster, skill, bind);
        return -1;
    case BIND_CAMERA_ZOOM: {
        // The zoom is stored in percent: 150 becomes 1.5.
        const float zoom = static_cast<float>(bind.GetParam(1)) / 100.0f;
        const int durationMs = bind.GetParam(2);
        if (durationMs == 0)
            CCamera::instance()->scaleMapCustom(zoom);
        CCamera::instance()->timeScaleMapCustom(zoom, static_cast<float>(durationMs) / 1000.0f);
        skill->cameraZoomed = true;
        return -1;
    }
    case BIND_EFFECT_FADE:
        RunFadeBind(skill, bind, stepIndex);
        return -1;
    case BIND_SOUND:
        RunSoundBind(caster, skill, bind, stepIndex, bindIndex);
        return -1;
    case BIND_TIME_SCALE:
        RunTimeScaleBind(caster, skill, bind);
        return -1;
    case BIND_SCRIPT_SHOW:
        engine::callScriptHandler(skillExShowHandler, skill->userParam1, bind.GetParam(0), bind.GetParam(1),
                                  bind.GetParam(2), bind.GetParam(3), bind.GetParam(4));
        return -1;
    default:
        return -1;
    }
}

// Starts the caster's action and then narrows its frames and speed. Frame numbers in the data
// count from 1 and the character's from 0, so first 3 and last 8 become 2 and 7. A 0 means "not
// set" for the start frame and the rate, and for the bounds when both are 0.
void CSkillMgr::RunActionBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind)
{
    const int action = bind.GetParam(0), fps = bind.GetParam(1), playMode = bind.GetParam(2);
    const int startFrame = bind.GetParam(3), first = bind.GetParam(4), last = bind.GetParam(5);
    caster->SetActionSpecial(action, playMode == 2, playMode == 1, false, true);
    // Both special play modes mark the action as held; a later action bind with another mode
    // clears the mark again.
    skill->actionHeld = playMode == 1 || playMode == 2;
    if (first != 0 || last != 0)
        caster->SetFrameBound(first - 1, last - 1);
    if (startFrame != 0)
        caster->SetFrames(startFrame - 1);
    if (fps != 0)
        caster->SetFPS(fps >= kFirstKeptFps ? 0 : fps);
}

// Moves the caster along the line from the skill's origin to its dash point. While more
// displacement binds are to come, each goes to its share of that line; the last one goes to the
// dash point whatever its share, so the full distance is covered. With origin x 100, dash x 500
// and share 25, an earlier bind aims at x 200 and the last at 500.
void CSkillMgr::RunDisplacementBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind)
{
    const int share = bind.GetParam(0), durationMs = bind.GetParam(1), hopHeight = bind.GetParam(2);
    const float t = static_cast<float>(durationMs) / 1000.0f;
    // Counted before any early return, so that the last bind is still recognised when earlier ones
    // did not move the caster.
    skill->dashBindsLeft -= 1;
    if (!skill->HasDash())
        return;
    if (durationMs != 0 && hopHeight != 0)
        caster->UpDown(hopHeight, t);
    float px = static_cast<float>(skill->dashX), py = static_cast<float>(skill->dashY);
    if (skill->dashBindsLeft > 0 || share == 100) {
        px = static_cast<float>(skill->originX) + static_cast<float>(skill->dashX - skill->originX) * share / 100.0f;
        py = static_cast<float>(skill->originY) + static_cast<float>(skill->dashY - skill->originY) * share / 100.0f;
    }
    const CChara* target = CCharaMgr::getInstance()->GetChara(skill->targetType, skill->targetIndex);
    const float cx = static_cast<float>(caster->GetWorldPosX()), cy = static_cast<float>(caster->GetWorldPosY());
    // Checked after the hop has started, so a caster next to the target still jumps but stays in
    // place. The distance is taken to where the target is now, not to the dash point.
    if (target && distance(cx, cy, static_cast<float>(target->GetWorldPosX()),
                           static_cast<float>(target->GetWorldPosY())) < kTargetBlocksDash)
        return;
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    // The speed is distance over time: 300 units in 500 ms gives 600 per second. A duration of 0
    // would divide by zero here, so it places the caster directly instead.
    if (durationMs != 0)
        caster->MoveToAction(x, y, static_cast<int>(distance(cx, cy, px, py) / t), false);
    else
        caster->SetPos(x, y, true);
}

// Parameter 3 picks whose effects fade: 0 the start list's, a positive number that step counted
// from 1, and a negative one the step this bind belongs to. Outside a step, a negative number
// falls back to the start effects.
void CSkillMgr::RunFadeBind(CSkillExecInfo* skill, const BIND_INFO& bind, int stepIndex)
{
    const int step = bind.GetParam(3);
    if (step == 0 || (step < 0 && stepIndex == -1)) {
        fadeEffects(skill->startEffects, bind);
        return;
    }
    const int index = step < 0 ? stepIndex : step - 1;
    // With two steps, a 3 gives index 2, which is out of range, so it is logged and nothing fades.
    if (index >= skill->StepCount()) {
        engine::logWarning("<CSkillMgr> skill %d fades the effects of the missing step %d", skill->skillId, step);
        return;
    }
    fadeEffects(skill->stepRuns[index].effects, bind);
}

// Plays the sound and keeps its handle on the skill only when it loops. The place tells who
// started it: the step's slot, the start list's slot, or the growing hit list. A bind index beyond
// the fixed slots also lands in the hit list, so its handle is not lost.
void CSkillMgr::RunSoundBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind, int stepIndex,
                             int bindIndex)
{
    const bool loop = bind.GetParam(1) == 1;
    const int control = CSoundMgr::instance()->PlaySoundById(bind.GetParam(0), loop, CCharaMgr::getInstance()->IsRole(caster));
    if (!loop || control <= 0)
        return;
    if (stepIndex >= 0 && stepIndex < skill->StepCount() && bindIndex < kSkillBindSlots)
        skill->stepRuns[stepIndex].sounds[bindIndex] = control;
    else if (stepIndex == -1 && _inStartList && bindIndex < kSkillBindSlots)
        skill->startSounds[bindIndex] = control;
    else
        skill->hitSounds.push_back(control);
}

// Changes the playback speed of the caster, the start effects and the effects of running steps for
// a limited time: 50 and 2000 mean half speed for 2 s. Steps that are not running at this moment
// are left alone.
void CSkillMgr::RunTimeScaleBind(CChara* caster, CSkillExecInfo* skill, const BIND_INFO& bind)
{
    const int durationMs = bind.GetParam(1);
    if (durationMs == 0)
        return;
    const float factor = static_cast<float>(bind.GetParam(0)) / 100.0f;
    const float seconds = static_cast<float>(durationMs) / 1000.0f;
    caster->SetFPSTimesLast(factor, seconds);
    timeScaleEffects(skill->startEffects, factor, seconds);
    for (int i = 0; i < skill->StepCount(); ++i) {
        if (skill->stepStates[i] == CSkillExecInfo::STEP_RUNNING)
            timeScaleEffects(skill->stepRuns[i].effects, factor, seconds);
    }
}

// Works out where the effect goes, starts it through the simple or the advanced manager, then
// applies its look. The branches are tried in order: a skill of MODE_POS comes first whatever
// posType says, then attaching to the caster, then the screen, then the caster's parent, and last
// a free place in the skill's layer.
int64_t CSkillMgr::RunEffectBind(CChara* caster, CSkillExecInfo* skill, engine::Vec2 point, const BIND_INFO& bind,
                                 int stepIndex)
{
    const EffectBind e(bind);
    const bool simple = bind.type == BIND_EFFECT;
    const bool posSkill = skill->mode == CSkillExecInfo::MODE_POS;
    const bool startList = stepIndex == -1 && _inStartList;
    const bool hitList = stepIndex == -1 && !_inStartList;
    engine::Vec2 at = GetExecPosInfo(caster, point, skill->execAngle, e.offsetDist, e.offsetAngle, 0);
    const float casterX = static_cast<float>(caster->GetWorldPosX()), casterY = static_cast<float>(caster->GetWorldPosY());
    // An attached effect needs a place relative to the caster, with y pointing the other way. With
    // the caster at (300, 200), the point (350, 170) becomes (50, 30).
    if (e.posType == 1 && startList && !posSkill)
        at = {at.x - casterX, -(at.y - casterY)};
    if (e.posType == 2) {
        const engine::Size screen = engine::Director::getInstance()->getVisibleSize();
        // Offsets count from the middle of the visible screen: on 960 x 640, offsets 100 and -50
        // give (580, 270).
        at = {screen.width / 2 + static_cast<float>(e.offsetDist), screen.height / 2 + static_cast<float>(e.offsetAngle)};
    }
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const bool loop = e.playMode == 1;
    // Mode 0 plays once and ends, 1 loops, and 2 plays without ending on finish.
    const bool endOnFinish = e.playMode != 2;
    const int dir = skill->casterDir;
    CSimpleEffMgr* simpleMgr = CSimpleEffMgr::getInstance();
    CAdvEffMgr* advMgr = CAdvEffMgr::getInstance();
    int64_t id = -1;
    if (posSkill) {
        id = simple ? simpleMgr->StartSimpleEff(e.effectId, x, y, 0, dir, loop, e.fps, skill->effectLayer, e.zType, endOnFinish, kSkillScaleGroup)
                    : advMgr->StartAdvEff(e.effectId, x, y, 0, dir, loop, skill->effectLayer, e.zType, endOnFinish);
    } else if (e.posType == 1 && stepIndex == -1) {
        // Steps never take this branch: with posType 1 they fall through to the placements below.
        id = simple ? simpleMgr->StartSimpleEffAttach(e.effectId, caster, x, y, dir, loop, e.fps, e.zType, endOnFinish, kSkillScaleGroup)
                    : advMgr->StartAdvEffAttach(e.effectId, caster, x, y, dir, loop, e.zType, endOnFinish);
    } else if (e.posType == 2) {
        id = simple ? simpleMgr->StartSimpleEff(e.effectId, x, y, 1, dir, loop, e.fps, kScreenEffectLayer, e.zType, endOnFinish, kSkillScaleGroup)
                    : advMgr->StartAdvEff(e.effectId, x, y, 1, dir, loop, kScreenEffectLayer, e.zType, endOnFinish);
    } else if (caster->GetPosType() == 1) {
        engine::Node* parent = caster->getParent();
        id = simple ? simpleMgr->StartSimpleEffAttach(e.effectId, parent, x, y, dir, loop, e.fps, e.zType, endOnFinish, kSkillScaleGroup)
                    : advMgr->StartAdvEffAttach(e.effectId, parent, x, y, dir, loop, e.zType, endOnFinish);
    } else {
        id = simple ? simpleMgr->StartSimpleEff(e.effectId, x, y, 0, dir, loop, e.fps, skill->effectLayer, e.zType, endOnFinish, kSkillScaleGroup)
                    : advMgr->StartAdvEff(e.effectId, x, y, 0, dir, loop, skill->effectLayer, e.zType, endOnFinish);
    }
    if (id == -1) {
        engine::logWarning("<CSkillMgr> skill %d: effect %d could not be started", skill->skillId, e.effectId);
        return -1;
    }
    ApplyEffectLook(caster, skill, id, bind);
    // Effects from the hit list that loop or stay are remembered here as well as returned; those
    // that play once are not.
    if (hitList && e.playMode != 0)
        skill->hitEffects.push_back(id);
    return id;
}

// Applies scale, colour, frame bounds and rotation to an effect that has just started. At most one
// of the two pointers is set, since the bind type decides which manager is asked, and if the
// effect is not found nothing is changed.
void CSkillMgr::ApplyEffectLook(const CChara* caster, const CSkillExecInfo* skill, int64_t id, const BIND_INFO& bind)
{
    const EffectBind e(bind);
    const float casterScale = playerSkillScale ? caster->GetGlobalScale() : 1.0f;
    const float scale = static_cast<float>(e.scale) / 100.0f;
    float rotation = static_cast<float>(e.rotation);
    // The skill's angle is in radians and the bind's rotation in degrees, so it is converted
    // before adding: half pi with a stored 15 gives 105.
    if (e.rotateMode == 1 || e.rotateMode == 2)
        rotation += skill->execAngle * kDegreesPerRadian;
    CSimpleEffect* simple = bind.type == BIND_EFFECT ? CSimpleEffMgr::getInstance()->GetEffect(id) : nullptr;
    CAdvEffect* adv = bind.type == BIND_ADV_EFFECT ? CAdvEffMgr::getInstance()->GetEffect(id) : nullptr;
    if (simple) {
        // Bounds count from 1 in the data and from 0 in the effect; both at 0 leaves the whole
        // animation.
        if (e.firstFrame != 0 || e.lastFrame != 0)
            simple->SetFrameBound(e.firstFrame - 1, e.lastFrame - 1);
        simple->SetScale(scale);
        if (playerSkillScale)
            simple->SetGlobalScale(casterScale);
        simple->SetBlendMode(e.blendMode);
        if (const SColorIntSplit color(e.color); color.mode == 1)
            simple->SetColor(color.red, color.green, color.blue);
    } else if (adv) {
        adv->SetScale(scale);
        if (playerSkillScale)
            adv->SetGlobalScale(casterScale);
    }
    const int moveDist = skill->skill->moveDist;
    // Mode 2 stretches the effect along the way from origin to dash point, with moveDist as the
    // unstretched length. It divides by moveDist, so 0 has to be kept out.
    if (e.rotateMode == 2 && moveDist != 0) {
        const float length = distance(static_cast<float>(skill->originX), static_cast<float>(skill->originY),
                                      static_cast<float>(skill->dashX), static_cast<float>(skill->dashY));
        // Below a tenth of moveDist the picture would be squeezed to almost nothing, so a simple
        // effect is made invisible instead.
        if (length < static_cast<float>(moveDist) / 10.0f) {
            if (simple)
                simple->SetAlpha(0);
        } else {
            // With moveDist 400, a dash of 200 and a scale of 1.5, the width factor is 0.75.
            const float scaleX = scale * length / static_cast<float>(moveDist);
            // Turning by more than 90 degrees would leave the picture upside down, so it is
            // mirrored vertically.
            const float scaleY = std::fabs(skill->execAngle * kDegreesPerRadian) > 90.0f ? -1.0f : 1.0f;
            if (simple)
                simple->SetScaleEx(scaleX, scaleY);
            if (adv)
                adv->SetScaleEx(scaleX, scaleY);
        }
    }
    if (rotation != 0) {
        if (simple)
            simple->SetRotation(rotation);
        if (adv)
            adv->SetRotation(rotation);
    }
}
