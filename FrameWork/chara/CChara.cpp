/*
 * Puts action rules and reactions on top of the render object's movement. Every action request
 * passes the duplicate check before it reaches SetActionNoLogic, and a refused one leaves the
 * current animation running. Movement orders start the run action once the base class accepts
 * them, while slides set actionMoving so that Stop leaves their action alone. Each frame Update
 * either counts down a shake or lets an ended action fall back to run or stand, then updates the
 * object and last its trail.
 */
#include "FrameWork/chara/CChara.h"

#include "FrameWork/FW_FrameWork/CVarMgr.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/battle/CConditionMgr.h"
#include "FrameWork/chara/CharaMap.h"
#include "FrameWork/net/CNetManager.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "engine/actions/Actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kStand = 0, kWarStand = 1, kRun = 3, kWarRun = 4, kJump = 7, kWarJump = 8, kSit = 9, kHit = 10,
              kDead = 11, kHit2 = 16;
constexpr const char* kEndJumpKey = "endJumpFun";
constexpr const char* kEndHitKey = "endHitFun";

bool isStanding(int a) { return a == kStand || a == kWarStand; }

} // namespace

CChara::CChara() = default;

CChara::~CChara()
{
    // The scheduled lambdas hold a bare this, so they are cancelled before the object goes away.
    unschedule(kEndJumpKey);
    unschedule(kEndHitKey);
    afterImage.reset();
}

// ---- action rules

int CChara::GetWarFlagAction(int a) const
{
    // Works in both directions: with the flag off, a request for the war run (4) becomes the plain
    // run (3). Actions without a war variant pass through.
    switch (a) {
    case kStand: case kWarStand: return warFlag ? kWarStand : kStand;
    case kRun: case kWarRun: return warFlag ? kWarRun : kRun;
    case kJump: case kWarJump: return warFlag ? kWarJump : kJump;
    default: return a;
    }
}

int CChara::GetSpecialLinkAction(int a)
{
    if (a != kHit)
        return a;
    // The low random bit picks between the two hit animations, about half each.
    return (lrand48() & 1) != 0 ? kHit2 : kHit;
}

bool CChara::GetLoopFlagAction(int a)
{
    if (a == kStand || a == kWarStand || a == kRun || a == kWarRun)
        return true;
    // A side effect of the query: sitting and death hold their last pose, and the other one-shot
    // actions clear the hold, so UpdateAction can replace them when they end.
    keepAction = a == kSit || a == kDead;
    return false;
}

int CChara::SetAction_IsDuplicateAction(int type, bool force)
{
    const int cur = action;
    // Death can only be left after refreshRoleLive has set revived; force does not get past it,
    // and a second death request is refused even then.
    if (cur == kDead) {
        if (type == kDead || !revived)
            return 1;
    } else {
        if (force)
            return 0;
        // Repeating the current action would restart it, so a running character asked to run again
        // is refused. The standing actions are exempt.
        if (type == cur && !isStanding(type))
            return 1;
    }
    revived = false;
    // A hit only shows from a standing pose: while running (3) a hit (10) is refused, and one hit
    // variant cannot cut off the other.
    if ((type == kHit || type == kHit2) && !isStanding(cur))
        return 1;
    return 0;
}

int CChara::SetAction(int a, bool force)
{
    // The war mapping and the random hit choice come first, so the duplicate check compares the
    // action that would really be played. A refusal returns before GetLoopFlagAction, which leaves
    // keepAction as it was.
    const int b = GetSpecialLinkAction(GetWarFlagAction(a));
    if (const int duplicate = SetAction_IsDuplicateAction(b, force))
        return duplicate;
    const bool loop = GetLoopFlagAction(b);
    SetActionNoLogic(b, loop);
    return 0;
}

int CChara::SetActionSpecial(int a, bool loop, bool keep, bool applyWar, bool force)
{
    // Loop and hold come from the caller here instead of the action rules, and a plain hit is not
    // swapped for its second variant.
    const int b = applyWar ? GetWarFlagAction(a) : a;
    if (const int duplicate = SetAction_IsDuplicateAction(b, force))
        return duplicate;
    keepAction = keep;
    SetActionNoLogic(b, loop);
    return 0;
}

void CChara::UpdateAction()
{
    const bool loopsByChoice = explicitLoop && loopFlag;
    // A held pose such as death stays after its end signal; other ended actions go to run while
    // moving, else to stand, and SetAction picks the war variant.
    if (!loopsByChoice && isEndSignalled() && !keepAction)
        SetAction(moving ? kRun : kStand, false);
}

// ---- movement orders

bool CChara::RunToTile(int col, int row)
{
    const bool started = CRenderObj::RunToTile(col, row);
    if (started)
        SetAction(kRun, false);
    // A walking order ends the slide state even when it failed, so a later Stop may change the
    // action again.
    actionMoving = false;
    return started;
}

bool CChara::RunStraightToTile(int col, int row)
{
    const bool started = CRenderObj::RunStraightToTile(col, row);
    if (started)
        SetAction(kRun, false);
    actionMoving = false;
    return started;
}

bool CChara::RunAStarToTile(int col, int row, bool option)
{
    const bool started = CRenderObj::RunAStarToTile(col, row, option);
    if (started)
        SetAction(kRun, false);
    actionMoving = false;
    return started;
}

bool CChara::RunToPos(int px, int py)
{
    const bool started = CRenderObj::RunToPos(px, py);
    if (started)
        SetAction(kRun, false);
    actionMoving = false;
    return started;
}

bool CChara::RunAStarToPos(int px, int py, bool option)
{
    bool started = CRenderObj::RunAStarToPos(px, py, option);
    // The fallback names the base class on purpose of effect: it skips this class's straight
    // order, so a blocked way neither turns the character nor plays the run in place.
    if (!started)
        started = CRenderObj::RunStraightToPos(px, py, true);
    if (started)
        SetAction(kRun, false);
    actionMoving = false;
    return started;
}

bool CChara::RunStraightToPos(int px, int py, bool animate)
{
    const bool started = CRenderObj::RunStraightToPos(px, py, animate);
    if (animate) {
        if (started) {
            SetAction(kRun, false);
        } else {
            // Blocked: the character turns toward the point and takes one step's run in place.
            DirToPoint(px, py);
            // Neither looped nor held, so UpdateAction brings the character back to standing when
            // this run ends.
            SetActionSpecial(kRun, false, false, true, false);
        }
    }
    actionMoving = false;
    return started;
}

void CChara::MoveToAction(int px, int py, int speed, bool send)
{
    actionMoving = true;
    actionMoveSend = send;
    engine::Vec2 target = charamap::straightPoint(x, y, px, py);
    // A result of (0, 0) makes a dummy go to the requested point itself; other types take the
    // result as it is.
    if (charTypeID == CHARA_ID::kDummyType && target.x == 0 && target.y == 0)
        target = {static_cast<float>(px), static_cast<float>(py)};
    const int tx = static_cast<int>(target.x), ty = static_cast<int>(target.y);
    if (speed == 0)
        speed = moveSpeed;
    // A negative speed is a travel time: -500 over 300 pixels gives 300 / 0.5 = 600 pixels per
    // second. Over 30 pixels it gives 60, which is raised to 100, so a short slide arrives earlier
    // than asked.
    if (speed < 0) {
        const double seconds = -speed / 1000.0;
        const double d = std::hypot(static_cast<double>(tx - x), static_cast<double>(ty - y));
        speed = static_cast<int>(d / seconds);
        if (speed <= kSlowestTimedSlide - 1)
            speed = kSlowestTimedSlide;
    }
    UpdateMoveVal(tx, ty, speed);
    if (moveShouldSend && send)
        sendMsg11006(charamap::tilePoint(tx, ty), kSlideNotifyIntervalMs);
}

void CChara::MoveToTileAction(int col, int row, int speed, bool send)
{
    const engine::Vec2 p = charamap::pixelPoint(col, row);
    MoveToAction(static_cast<int>(p.x), static_cast<int>(p.y), speed, send);
}

void CChara::runArc(float seconds, float height)
{
    engine::Node* layer = GetBodyLayer();
    if (!layer)
        return;
    // Whatever moves the body layer is stopped first, since two actions would both set its
    // position. The arc then ends at (0, 0).
    layer->stopAllActions();
    layer->runAction(engine::JumpTo::create(seconds, {0, 0}, height, 1));
}

void CChara::JumpToPos(int px, int py, int speed, bool limitRange)
{
    if (jumping)
        return;
    const int d = jump(px, py, speed, limitRange);
    // The move time is read after jump() was called for this jump. A move of 250 ms still gets an
    // arc of 0.4 seconds, and jumping stays set for that time.
    const float seconds = std::max(static_cast<float>(moveTimeMs) / 1000.0f, kShortestJumpSeconds);
    const float rest = GetBodyLayer() ? GetBodyLayer()->getPositionY() : 0;
    // The arc rises by a third of the distance in whole pixels: a d of 200 adds 66 to the layer's
    // current height.
    runArc(seconds, rest + static_cast<float>(d / 3));
    scheduleOnce([this](float t) { endJumpFun(t); }, seconds, kEndJumpKey);
}

void CChara::JumpToTile(int col, int row, int speed, bool limitRange)
{
    const engine::Vec2 p = charamap::pixelPoint(col, row);
    JumpToPos(static_cast<int>(p.x), static_cast<int>(p.y), speed, limitRange);
}

void CChara::UpDown(int height, float seconds) { runArc(seconds, static_cast<float>(height)); }

void CChara::endJumpFun(float) { jumping = false; }

void CChara::endHitFun(float) {}

void CChara::Stop()
{
    if (!actionMoving) {
        // A role holding an attack keeps its pose. Otherwise a war run or an explicit loop gives
        // way to standing, which the war flag may turn into the war stand.
        const bool holdingAttack = isRole && CConditionMgr::instance()->IsInHoldAttack();
        if (!holdingAttack && (action == kWarRun || (explicitLoop && loopFlag)))
            SetAction(kStand, false);
    }
    CRenderObj::Stop();
}

// ---- reactions

void CChara::ToBeHit(bool hop)
{
    if (shaking)
        return;
    // The request may be refused, for instance while running; the hop and the sound follow all the
    // same.
    SetAction(kHit, false);
    engine::Node* layer = GetBodyLayer();
    if (hop && layer) {
        layer->stopAllActions();
        const engine::Vec2 start = layer->getPosition();
        auto* rise = engine::EaseExponentialOut::create(engine::MoveBy::create(kHopSeconds, {0, kHopHeight}));
        // The fall targets the stored position, so the layer comes down exactly where the rise
        // began.
        auto* fall = engine::EaseExponentialIn::create(engine::MoveTo::create(kHopSeconds, start));
        layer->runAction(engine::Sequence::create({rise, fall}));
    }
    scheduleOnce([this](float t) { endHitFun(t); }, hop ? kHopSeconds : kHitSeconds, kEndHitKey);
    if (charTypeID == CHARA_ID::kRoleType)
        CSoundMgr::instance()->PlaySoundById(kHitSoundId, false, true);
}

void CChara::ToBeShake(int ms, bool on)
{
    if (on) {
        shaking = true;
        shakeLeftMs = ms;
        // The flash colour stays until Update has counted the time down and calls this method
        // again with on false.
        SetColorAdd(kFlashR, kFlashG, kFlashB);
    } else {
        shaking = false;
        ResetColorAdd();
    }
}

// ---- after-image trail

CAfterImage& CChara::trail()
{
    if (!afterImage)
        afterImage = std::make_unique<CAfterImage>(this);
    return *afterImage;
}

void CChara::SetAfterImageState(bool on)
{
    if (on)
        trail().EnableRender();
    else if (afterImage)
        afterImage->DisableRender();
}

// This makes the trail if needed but does not show it. Turning the state on afterwards would clear
// the limit, so the state goes first.
void CChara::SetAfterImageLength(int length) { trail().SetLimitLength(length); }

void CChara::SetAfterImageSubLength(int length) { trail().SetSubLimitLength(length); }

// ---- per frame

void CChara::Update(float dt)
{
    if (shaking) {
        // With 50 ms left and a frame of 0.016 seconds about 34 remain, cut to whole milliseconds.
        // While shaking, UpdateAction is not called, so an ended action is not replaced until the
        // shake is over.
        shakeLeftMs = static_cast<int32_t>(static_cast<float>(shakeLeftMs) - dt * 1000);
        if (shakeLeftMs <= 0)
            ToBeShake(0, false);
    } else {
        UpdateAction();
    }
    CRenderObj::Update(dt);
    // The trail runs last, so it measures and copies the owner as this frame's update left it.
    if (afterImage)
        afterImage->Update(dt);
}

void CChara::RefrashPosDirty()
{
    CRenderObj::RefrashPosDirty();
    const CGameMap* map = CGameMap::instance();
    // The transparent area is checked first and wins over the mask area. A boss skips it but can
    // still be masked; outside both, any other alpha is put back to 1.
    if (map->isAlphaByPos(x, y) && resType != RES_BOSS) {
        SetAlpha(0.5f);
        mask = false;
    } else if (map->isMaskByPos(x, y)) {
        mask = true;
        SetAlpha(0.5f);
    } else {
        mask = false;
        if (alpha != 1.0f)
            SetAlpha(1.0f);
    }
}

void CChara::sendMsg11015(int px, int py)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    // The coder is a shared instance, so it is emptied first. The order of the pushes is the order
    // of the message's fields: scene, column, row.
    coder->Reset();
    coder->PushInt(static_cast<int64_t>(CVarMgr::instance()->getNum("g_sceneModel", "sceneID")));
    const engine::Vec2 tile = charamap::tilePoint(px, py);
    coder->PushInt(static_cast<int64_t>(tile.x));
    coder->PushInt(static_cast<int64_t>(tile.y));
    CNetManager::Instance()->SendMsg(kSceneMessageId, true);
}
