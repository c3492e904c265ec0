/*
 * Draws a character from up to four part sprites on a shared body layer, with a shadow beneath.
 * Setters for look, direction and action mostly store values and set resDirty; Update then runs
 * the base class and calls UpdateActionRes once, however many values changed. That rebuild finds
 * an animation for each visible part, wraps it in a playback action and lets placePart start and
 * position it. Frame and frame bound settings serve a single rebuild, so they have to be given
 * after the action and before the next Update.
 */
#include "FrameWork/chara/CRenderObj.h"

#include "FrameWork/chara/CCharaResInfoMgr.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/resources/TextureCache.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kActionNames[] = {"stand", "wstand", "walk",   "run",    "wrun",   "attack",
                                        "skill", "jump",   "wjump",  "sit",    "hit",    "dead",
                                        "login1", "login2", "login3", "login4", "hit2"};
constexpr const char* kPartNames[] = {"body", "weapon", "hair", "wing"};
constexpr const char* kResTypeNames[] = {"player", "npc", "monster", "boss"};

// Positions in kActionNames, so the two have to be changed together.
constexpr int kStand = 0, kWarStand = 1, kWarRun = 4, kAttack = 5, kSkill = 6, kHit = 10, kHit2 = 16;
constexpr float kFrozenFrameDelay = 10000;
constexpr int kShadowZ = -2;
// The body layer holds body, weapon, hair and wing at z 1 to 4. The wing either keeps 4, in front
// of the others, or drops to 0, behind them.
constexpr int kBodyLayerZ = 0;
constexpr int kWingFrontZ = 4, kWingBehindZ = 0;

// The basic action drawn when an action has no drawings of its own.
int fallbackAction(int code)
{
    // The moving and fighting actions fall back to wstand, hit2 to hit and the rest to stand. The
    // lookup is made once, so a missing hit drawing for hit2 does not lead on to wstand.
    switch (code) {
    case 4: case 5: case 6: case 8: case 10: case 11: return kWarStand;
    case 16: return kHit;
    default: return kStand;
    }
}

// Drawn direction and mirroring per resource type (rows: war player, player, npc, monster, boss)
// and map direction 1-9 (5 unused).
struct DrawnDir {
    int8_t dir;
    bool flip;
};
// For example, a player in war look facing 4 is drawn with picture 6 mirrored, while out of war
// the same direction uses picture 3 mirrored.
constexpr DrawnDir kDrawnDirs[5][10] = {
    {{}, {3, true}, {2, false}, {3, false}, {6, true}, {}, {6, false}, {9, true}, {8, false}, {9, false}},
    {{}, {3, true}, {2, false}, {3, false}, {3, true}, {}, {3, false}, {9, true}, {8, false}, {9, false}},
    {{}, {3, true}, {3, false}, {3, false}, {3, true}, {}, {3, false}, {3, true}, {3, true}, {3, false}},
    {{}, {3, true}, {3, true}, {3, false}, {9, true}, {}, {3, false}, {9, true}, {9, false}, {9, false}},
    {{}, {2, false}, {2, false}, {2, false}, {2, false}, {}, {2, false}, {2, false}, {2, false}, {2, false}},
};

bool isPartIndex(int part) { return part >= 0 && part < CRenderObj::kPartCount; }

// One-shot base actions (attack, jump, hit, dead) play once; every other action loops.
bool playsOnceByDefault(int code)
{
    // The variant is divided away, so all variants of a base action follow the same rule.
    const int base = code >= CRenderObj::kFirstExtendedAction ? code / CRenderObj::kVariantBase : code;
    return base == 5 || base == 7 || base == 10 || base == 11;
}

} // namespace

CRenderObj::CRenderObj() { Init(); }

// The sprites are stopped and detached while they are still held here; Destroy then gives back
// their resources and drops the references.
CRenderObj::~CRenderObj()
{
    callRef.reset();
    for (auto& sprite : partSprites)
        if (sprite) {
            sprite->stopAllActions();
            sprite->removeFromParentAndCleanup(true);
        }
    if (shadow)
        shadow->removeFromParentAndCleanup(true);
    if (bodyLayer)
        bodyLayer->removeFromParentAndCleanup(true);
    Destroy();
    shadow.reset();
}

void CRenderObj::Init()
{
    // Runs before the values below, which would otherwise be overwritten by the base reset.
    CBaseChara::Init();
    // Characters are always in their war look; the war flag only ever turns on.
    warFlag = true;
    globalScale = 1.0f;
    scaleX = scaleY = drawScaleX = drawScaleY = 1.0f;
    rotation = 0;
    alpha = 1.0f;
    explicitLoop = loopFlag = false;
    resDirty = true;
    framesSet = frameBoundSet = false;
    startFrame = 0;
    frameFrom = frameTo = -1;
    totalFrames = 0;
    fps = kDefaultFPS;
    playTime = 0;
    flipX = false;
    resType = RES_PLAYER;
    resCode = kDefaultResCode;
    // A part id of -1 means that the part is not drawn; here that is the wing.
    partIds = {kDefaultPartId, kDefaultPartId, kDefaultPartId, -1};
    action = kDefaultAction;
    renderDir = kDefaultRenderDir;
    spotX = static_cast<int32_t>(CCharaResInfoMgr::kDefaultSpotX);
    spotY = static_cast<int32_t>(CCharaResInfoMgr::kDefaultSpotY);
    fadeElapsed = fadeDuration = 0;
    fading = false;
    fpsTimesLeft = 0;
    boundChecks = 0;
    cachedHeight = kDefaultHeight;
    createNodes();
    callRef = CCallRefObj::create();
}

// Creates just what is missing, so Init can run again on a living object without adding second
// nodes.
void CRenderObj::createNodes()
{
    if (!bodyLayer) {
        bodyLayer = engine::Node::create();
        addChild(bodyLayer.get(), kBodyLayerZ);
    }
    for (int p = 0; p < kPartCount; ++p) {
        if (!partSprites[p]) {
            partSprites[p] = engine::Sprite::create();
            partSprites[p]->setVisible(false);
            bodyLayer->addChild(partSprites[p].get(), p + 1);
        }
    }
    if (!shadow) {
        shadow = engine::Sprite::create();
        showShadowPicture();
        shadow->setAnchorPoint({0.5f, 0.5f});
        addChild(shadow.get(), kShadowZ);
    }
    applyDrawScale();
}

void CRenderObj::showShadowPicture()
{
    // If the picture cannot be loaded, the shadow keeps what it showed before.
    engine::Texture2D* picture = engine::TextureCache::getInstance().addImage(kShadowImage);
    if (!shadow || !picture)
        return;
    shadow->setTexture(picture);
    shadow->setTextureRect(engine::Rect(engine::Vec2(0, 0), picture->getContentSize()));
}

// Afterwards the sprites are null. UpdateActionRes uses them unchecked, so createNodes has to run
// before another rebuild.
void CRenderObj::Destroy()
{
    for (int p = 0; p < kPartCount; ++p) {
        releasePlist(p);
        partActions[p].reset();
        partSprites[p].reset();
    }
    bodyLayer.reset();
}

// ---- look

void CRenderObj::SetResCode(int type, unsigned long code)
{
    // A new code empties all part slots, so SetPart calls belong after this one.
    if (code != resCode) {
        boundChecks = kBoundChecks;
        resCode = static_cast<uint32_t>(code);
        resType = type;
        partIds.fill(-1);
        resDirty = true;
        // Forced even though dir is the same, because the drawn picture for a direction depends on
        // the resource type just set.
        SetDirForce(dir);
    }
    const engine::Vec2 spot = CCharaResInfoMgr::getInstance()->GetResSpot(resType, code);
    SetSpot(static_cast<int>(spot.x), static_cast<int>(spot.y));
}

void CRenderObj::SetPart(int part, unsigned long id)
{
    if (!isPartIndex(part))
        return;
    const int32_t value = static_cast<int32_t>(id);
    if (value == partIds[part])
        return;
    // Restarts the measuring in GetObjHeight, since a new part may change the figure's size.
    boundChecks = kBoundChecks;
    partIds[part] = value;
    // A body without its own weapon or hair wears the ones of its own id.
    if (part == PART_BODY) {
        if (partIds[PART_WEAPON] == -1)
            partIds[PART_WEAPON] = value;
        if (partIds[PART_HAIR] == -1)
            partIds[PART_HAIR] = value;
    }
    resDirty = true;
}

void CRenderObj::RemovePart(int part)
{
    if (!isPartIndex(part))
        return;
    partIds[part] = -1;
    resDirty = true;
}

int CRenderObj::GetPartID(int part) const { return isPartIndex(part) ? partIds[part] : -1; }

void CRenderObj::SetSpot(int sx, int sy)
{
    spotX = sx;
    spotY = sy;
    resDirty = true;
}

void CRenderObj::GetSpot(int& sx, int& sy) const
{
    sx = spotX;
    sy = spotY;
}

// Skipping an unchanged direction matters because DirToPoint comes through here for each path
// segment, and a forced set would restart the animation.
void CRenderObj::SetDir(CHARDIR d)
{
    if (d == dir)
        return;
    SetDirForce(d);
}

void CRenderObj::SetDirForce(CHARDIR d)
{
    // Names CLogicObj directly to store the direction without going through this class's SetDir,
    // which would return to this method.
    CLogicObj::SetDir(d);
    applyRenderDir(d);
    resDirty = true;
    reorderParts();
}

void CRenderObj::applyRenderDir(CHARDIR d)
{
    // An unknown type or direction keeps the last drawn direction and mirroring, which also keeps
    // the table index in range.
    if (resType < RES_PLAYER || resType > RES_BOSS || d < 1 || d > 9 || d == 5)
        return;
    // Players own the first two rows, war look first; the other types follow at their number plus
    // one, so an npc uses row 2.
    const int row = resType == RES_PLAYER ? (warFlag ? 0 : 1) : resType + 1;
    renderDir = kDrawnDirs[row][d].dir;
    flipX = kDrawnDirs[row][d].flip;
}

void CRenderObj::reorderParts()
{
    // The wing is shown only for a player out of war look, so the order matters in no other case.
    if (resType != RES_PLAYER || warFlag || !partSprites[PART_WING])
        return;
    const bool seenFromBehind = renderDir == 8 || renderDir == 9;
    bodyLayer->reorderChild(partSprites[PART_WING].get(), seenFromBehind ? kWingFrontZ : kWingBehindZ);
}

void CRenderObj::SetWarFlag(bool war)
{
    if (war == warFlag)
        return;
    boundChecks = kBoundChecks;
    CBaseChara::SetWarFlag(war);
    resDirty = true;
    // Reads warFlag rather than the argument, so the scale follows what the base class stored. The
    // second value 0 means the same scale on both axes.
    SetScale(warFlag || resType == RES_BOSS ? 1.0f : 0.9f, 0);
    showShadowPicture();
    SetDirForce(dir);
    reorderParts();
    SetAction(kStand, false);
}

void CRenderObj::SetSpecialFlag(bool special)
{
    CBaseChara::SetSpecialFlag(special);
    resDirty = true;
}

// ---- actions and playback

void CRenderObj::SetActionBase(int a)
{
    // Asking for the running action again does not restart it. A real change returns the choice
    // between looping and playing once to playsOnceByDefault.
    if (a == action)
        return;
    action = a;
    resDirty = true;
    explicitLoop = false;
}

// Restarts even the same action and fixes its looping by the argument. It also forgets earlier
// frame settings and takes the rate from the resource table, so SetFrames, SetFrameBound and
// SetFPS have to come after it.
void CRenderObj::SetActionNoLogic(int a, bool loop)
{
    action = a;
    resDirty = true;
    explicitLoop = true;
    loopFlag = loop;
    framesSet = false;
    frameBoundSet = false;
    // Stopped before callRef is reset, so that the old playback can no longer report its end into
    // the new action.
    for (const auto& sprite : partSprites)
        if (sprite)
            sprite->stopAllActions();
    if (callRef)
        callRef->Reset();
    SetFPS(CCharaResInfoMgr::getInstance()->GetActionFPS(a, resType, resCode));
}

// The rate takes effect at the rebuild in makePlayback: a negative one plays backwards and 0 holds
// the picture.
void CRenderObj::SetFPS(int value)
{
    if (value == fps)
        return;
    fps = value;
    resDirty = true;
}

// Gives null for a hidden part or one without a running playback, which lets the callers below
// skip it. The index is not checked.
engine::Speed* CRenderObj::playbackOf(int part) const
{
    if (!partSprites[part] || !partSprites[part]->isVisible())
        return nullptr;
    return dynamic_cast<engine::Speed*>(partSprites[part]->getActionByTag(kPlaybackTag));
}

// Changes the running playbacks only. A rebuild starts again at factor 1, so the factor does not
// survive a change of action or direction.
void CRenderObj::SetFPSTimes(float factor)
{
    for (int p = 0; p < kPartCount; ++p)
        if (engine::Speed* speed = playbackOf(p))
            speed->setSpeed(factor);
}

void CRenderObj::SetFPSTimesLast(float factor, float seconds)
{
    SetFPSTimes(factor);
    // Counted down in Update, which puts the factor back to 1 when the time is over.
    fpsTimesLeft = seconds;
}

void CRenderObj::Pause()
{
    for (int p = 0; p < kPartCount; ++p)
        if (playbackOf(p))
            partSprites[p]->pause();
}

void CRenderObj::Resume()
{
    for (int p = 0; p < kPartCount; ++p)
        if (playbackOf(p))
            partSprites[p]->resume();
}

// Does not request a rebuild itself; the frame is used when something else causes one.
void CRenderObj::SetFrames(int frame)
{
    framesSet = true;
    startFrame = frame;
}

// Derives the frame from the time since the last rebuild: 1.5 seconds at 20 frames a second give
// 30. The count runs on across loops. Once the body's single run has reported its end, the last
// frame is returned instead.
int CRenderObj::GetFrames()
{
    if (fps == 0)
        return startFrame;
    startFrame = static_cast<int32_t>(static_cast<float>(fps) * playTime);
    return callRef && callRef->ended ? totalFrames - 1 : startFrame;
}

void CRenderObj::SetFrameBound(int from, int to)
{
    // The first bound wins until a rebuild or SetActionNoLogic clears the flag.
    if (frameBoundSet)
        return;
    frameFrom = from;
    frameTo = to;
    frameBoundSet = true;
}

void CRenderObj::Stop() { CBaseChara::Stop(); }

// ---- colour and visibility

void CRenderObj::SetColor(int r, int g, int b)
{
    const engine::Color3B color{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    for (const auto& sprite : partSprites)
        if (sprite) {
            sprite->setCascadeColorEnabled(true);
            sprite->setColor(color);
        }
}

void CRenderObj::SetColorAdd(int r, int g, int b)
{
    for (const auto& sprite : partSprites)
        if (sprite)
            sprite->setAdditiveColor({r / 255.0f, g / 255.0f, b / 255.0f, 0});
}

void CRenderObj::ResetColorAdd()
{
    for (const auto& sprite : partSprites)
        if (sprite)
            sprite->clearAdditiveColor();
}

void CRenderObj::SetHSLColor(float h, float s, float l)
{
    // The weapon is left out, so it keeps its own colours while the rest of the figure is tinted.
    for (int p = 0; p < kPartCount; ++p)
        if (p != PART_WEAPON && partSprites[p])
            partSprites[p]->setHSL({h, s, l, 0});
}

void CRenderObj::ResetHSLColor()
{
    for (int p = 0; p < kPartCount; ++p)
        if (p != PART_WEAPON && partSprites[p])
            partSprites[p]->clearHSL();
}

void CRenderObj::SetAlpha(float a)
{
    alpha = a;
    // Expects a value from 0 to 1, where 0.5 gives 127; anything outside would wrap around in the
    // 8-bit cast.
    const auto opacity = static_cast<uint8_t>(static_cast<int>(a * 255));
    for (int p = 0; p < kPartCount; ++p) {
        // A boss's weapon keeps its own opacity.
        if (!partSprites[p] || (p == PART_WEAPON && resType == RES_BOSS))
            continue;
        partSprites[p]->setCascadeOpacityEnabled(true);
        partSprites[p]->setOpacity(opacity);
    }
}

// Update lowers the alpha from here on. A duration of 0 makes the figure invisible at the next
// nonzero step without a division. The shadow is hidden at once, and the end of the fade does not
// bring it back.
void CRenderObj::FadeOut(float seconds)
{
    fading = true;
    fadeDuration = seconds;
    fadeElapsed = 0;
    SetShadowVisible(false);
}

void CRenderObj::SetShadowVisible(bool visible)
{
    if (shadow)
        shadow->setVisible(visible);
}

void CRenderObj::SetScale(float sx, float sy)
{
    boundChecks = kBoundChecks;
    scaleX = sx;
    // A zero sy means the same factor as sx, so a height of 0 cannot be set.
    scaleY = sy != 0 ? sy : sx;
    applyDrawScale();
}

void CRenderObj::GetScale(double& sx, double& sy) const
{
    sx = scaleX;
    sy = scaleY;
}

void CRenderObj::SetGlobalScale(float scale)
{
    globalScale = scale;
    applyDrawScale();
}

void CRenderObj::applyDrawScale()
{
    // The character's own scale and the global one are kept apart and multiplied here, so either
    // can change without losing the other. The shadow is not a child of the body layer and keeps
    // its size.
    drawScaleX = globalScale * scaleX;
    drawScaleY = globalScale * scaleY;
    if (bodyLayer)
        bodyLayer->setScale(drawScaleX, drawScaleY);
}

// The z value is compared with the parts on the same layer, and the child is scaled with them.
void CRenderObj::addToBodyLayer(engine::Node* child, int z)
{
    if (bodyLayer && child)
        bodyLayer->addChild(child, z);
}

// ---- bounds

void CRenderObj::GetBoundBox(double& minX, double& minY, double& maxX, double& maxY) const
{
    const engine::Sprite* body = partSprites[PART_BODY].get();
    // On failure the outputs are left as they were, so callers have to fill them first:
    // GetObjWidth then gets 0 and GetObjHeight its cached height.
    if (!body || !body->getTexture()) {
        engine::log("GetBoundBox failed--no Texture");
        return;
    }
    const engine::Rect box = body->getBoundingBox();
    minX = box.origin.x;
    minY = box.origin.y;
    maxX = box.origin.x + box.size.width;
    maxY = box.origin.y + box.size.height;
}

float CRenderObj::GetObjHeight()
{
    // Measuring happens only for a limited number of calls after the look or scale changed; from
    // then on the cached height is used, so the result does not jump with every animation frame.
    if (boundChecks <= 0)
        return cachedHeight * drawScaleY;
    double minX = 0, minY = 0, maxX = 0, maxY = cachedHeight;
    GetBoundBox(minX, minY, maxX, maxY);
    const auto height = static_cast<float>(maxY - minY);
    if (resDirty || height != cachedHeight) {
        cachedHeight = height;
        // A standing figure's first measures settle the height sooner.
        boundChecks -= !resDirty && (action == kStand || action == kWarStand) ? 2 : 1;
    } else {
        boundChecks -= 1;
    }
    return cachedHeight * drawScaleY;
}

float CRenderObj::GetObjWidth() const
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    GetBoundBox(minX, minY, maxX, maxY);
    return static_cast<float>(maxX - minX);
}

bool CRenderObj::IsInBound(int px, int py)
{
    return px >= 0 && px <= GetObjWidth() && py >= 0 && py <= GetObjHeight();
}

bool CRenderObj::IsInBoundByViewPoint(engine::Vec2 point)
{
    const engine::Vec2 local = convertToNodeSpace(point);
    const float w = GetObjWidth(), h = GetObjHeight();
    // The node's origin lies at the middle of the bottom edge: a figure 80 wide covers x from -40
    // to 40 and y from 0 upward.
    return local.x >= -w / 2 && local.x <= w / 2 && local.y >= 0 && local.y <= h;
}

// ---- per frame

void CRenderObj::Update(float dt)
{
    // A zero step is passed on to the base class but advances no timers and leaves a pending
    // rebuild waiting.
    if (dt == 0) {
        CBaseChara::Update(dt);
        return;
    }
    playTime += dt;
    if (fpsTimesLeft > 0) {
        fpsTimesLeft -= dt;
        if (fpsTimesLeft <= 0) {
            fpsTimesLeft = 0;
            SetFPSTimes(1);
        }
    }
    if (fading) {
        fadeElapsed += dt;
        if (fadeElapsed < fadeDuration) {
            SetAlpha(1 - fadeElapsed / fadeDuration);
        } else {
            SetAlpha(0);
            fading = false;
        }
    }
    CBaseChara::Update(dt);
    // Comes after the base update, so a direction or action changed there is drawn in the same
    // frame.
    if (resDirty) {
        UpdateActionRes();
        resDirty = false;
    }
}

// ---- names and part rebuilding

const char* CRenderObj::actionName(int a)
{
    return a >= 0 && a <= kHit2 ? kActionNames[a] : "";
}

const char* CRenderObj::partName(int part) { return isPartIndex(part) ? kPartNames[part] : ""; }

const char* CRenderObj::resTypeName(int type) { return type >= RES_PLAYER && type <= RES_BOSS ? kResTypeNames[type] : ""; }

int CRenderObj::GetActionStr(char* buffer, size_t size, int code, bool fallback)
{
    // Splits the code into base action and variant. Variant 2 of attack is named "attack2" and
    // returns the full code; variants 0 and 1 use the plain name and return the base. With
    // fallback the number is dropped, and a skill borrows the attack drawings.
    if (code >= kFirstExtendedAction) {
        const int base = code / kVariantBase, variant = code % kVariantBase;
        if (fallback && base == kSkill) {
            std::snprintf(buffer, size, "%s", actionName(kAttack));
            return kAttack;
        }
        if (variant > 1 && !fallback) {
            std::snprintf(buffer, size, "%s%d", actionName(base), variant);
            return code;
        }
        std::snprintf(buffer, size, "%s", actionName(base));
        return base;
    }
    const int used = fallback ? fallbackAction(code) : code;
    std::snprintf(buffer, size, "%s", actionName(used));
    return used;
}

void CRenderObj::releasePlist(int part) { CLoadMgr::getInstance()->ReleasePlistName(partPlist[part]); }

void CRenderObj::hidePart(int part)
{
    engine::Sprite* sprite = partSprites[part].get();
    sprite->stopAllActions();
    sprite->setTexture(nullptr);
    sprite->setVisible(false);
    partActions[part].reset();
}

engine::Animation* CRenderObj::findPartAnimation(int part, int& usedAction)
{
    char actionText[kActionNameSize];
    // A boss holds its weapon the same way whatever it does.
    usedAction = part == PART_WEAPON && resType == RES_BOSS
                     ? (std::snprintf(actionText, sizeof actionText, "%s", actionName(kWarStand)), kWarStand)
                     : GetActionStr(actionText, sizeof actionText, action, false);
    // Wings come from a resource code of their own, whatever the character's code is.
    const unsigned long code = part == PART_WING ? kWingResCode : resCode;
    int id = partIds[part];
    if (part == PART_WEAPON && specialFlag && (action == kWarStand || action == kWarRun))
        id = kSpecialWeaponId;

    char name[kNameSize];
    // Joins type, code, part, id, action and drawn direction, as in "player_1001_body_3_stand_2"
    // for code 1001 and part id 3.
    std::snprintf(name, sizeof name, "%s_%lu_%s_%lu_%s_%d", resTypeName(resType), code, partName(part),
                  static_cast<unsigned long>(static_cast<uint32_t>(id)), actionText, renderDir);
    CLoadMgr* loader = CLoadMgr::getInstance();
    engine::Animation* animation = loader->GetAnimation(name, kCharaFolder, partPlist[part], false);
    if (!animation)
        animation = loader->GetAnimation(name, kCharaFolder, partPlist[part], true);
    // A missing wing has no substitute action and is simply not drawn.
    if (animation || part == PART_WING)
        return animation;

    // Second try with the basic action and the part's own id, so the special weapon id is not used
    // here. usedAction is updated too, because placePart looks up the scale by the action really
    // drawn.
    usedAction = GetActionStr(actionText, sizeof actionText, action, true);
    std::snprintf(name, sizeof name, "%s_%lu_%s_%lu_%s_%d", resTypeName(resType), code, partName(part),
                  static_cast<unsigned long>(static_cast<uint32_t>(partIds[part])), actionText, renderDir);
    return loader->GetAnimation(name, kCharaFolder, partPlist[part], false);
}

// Unwraps Speed, RepeatForever and Animate and accepts them only if partActions holds the sole
// reference to the chain and it runs on no sprite. Anything shared or of another form gives null,
// since changing it in place would alter someone else's playback.
engine::Animate* CRenderObj::reusableLoopingPlayback(int part) const
{
    auto* speed = dynamic_cast<engine::Speed*>(partActions[part].get());
    if (!speed || speed->getReferenceCount() != 1 || speed->getTarget())
        return nullptr;
    auto* repeat = dynamic_cast<engine::RepeatForever*>(speed->getInnerAction());
    if (!repeat || repeat->getReferenceCount() != 1)
        return nullptr;
    auto* animate = dynamic_cast<engine::Animate*>(repeat->getInnerAction());
    if (!animate || animate->getReferenceCount() != 1 || animate->getAnimation()->getReferenceCount() != 1)
        return nullptr;
    return animate;
}

// Refills the previous looping playback instead of allocating a new one. Null tells makePlayback
// to build from scratch; the half changed old playback does no harm then, as UpdateActionRes
// replaces it.
engine::Action* CRenderObj::replayLooping(int part, engine::Animation* animation, float delayPerUnit)
{
    engine::Animate* animate = reusableLoopingPlayback(part);
    if (!animate)
        return nullptr;
    engine::Animation* timed = animate->getAnimation();
    // Copied into this part's own animation, so the delay and loop count set next do not reach the
    // one from the loader.
    timed->assign(*animation);
    timed->setDelayPerUnit(delayPerUnit);
    timed->setLoops(1);
    if (!animate->reset(timed, frameBoundSet ? frameFrom : 0, frameBoundSet ? frameTo : -1))
        return nullptr;
    if (fps < 0)
        animate->setReversed(true);
    // A repeat of nothing is refused when made; making it anew says so.
    if (!(animate->getDuration() > 0))
        return nullptr;
    auto* speed = static_cast<engine::Speed*>(partActions[part].get());
    speed->setSpeed(1);
    return speed;
}

engine::Action* CRenderObj::makePlayback(int part, engine::Animation* animation)
{
    // Seconds per frame: 10 and -10 both give 0.1, the sign being applied through setReversed, and
    // 0 uses a delay long enough to look frozen.
    const float delayPerUnit = fps > 0 ? 1.0f / static_cast<float>(fps)
                               : fps < 0 ? 1.0f / static_cast<float>(-fps) : kFrozenFrameDelay;
    const bool loops = explicitLoop ? loopFlag : !playsOnceByDefault(action);
    if (!framesSet && loops)
        if (engine::Action* replayed = replayLooping(part, animation, delayPerUnit))
            return replayed;
    // The clone takes the timing, because the loader's animation may be used elsewhere.
    engine::Animation* timed = animation->clone();
    timed->setDelayPerUnit(delayPerUnit);
    // One pass only; looping is added by RepeatForever around it.
    timed->setLoops(1);
    engine::Animate* animate = frameBoundSet ? engine::Animate::create(timed, frameFrom, frameTo)
                                             : engine::Animate::create(timed);
    if (!animate)
        return nullptr;
    if (framesSet)
        animate->setStartFrame(startFrame);
    if (fps < 0)
        animate->setReversed(true);

    engine::Action* playback = animate;
    // With a chosen start frame the animation stays a bare single run, neither repeated nor
    // reporting its end.
    if (!framesSet) {
        if (loops) {
            playback = engine::RepeatForever::create(animate);
        } else if (explicitLoop && part == PART_BODY) {
            // Only the body reports the end, so one action gives one signal. The callback holds
            // its own reference, so the object is still there even if callRef has been reset
            // meanwhile.
            engine::RefPtr<CCallRefObj> signal = callRef;
            playback = engine::Sequence::create({animate, engine::CallFunc::create([signal] { signal->CallEnd(); })});
        }
    }
    engine::Speed* speed = engine::Speed::create(playback, 1);
    // playbackOf finds the action by this tag.
    speed->setTag(kPlaybackTag);
    return speed;
}

void CRenderObj::UpdateActionRes()
{
    playTime = 0;
    std::array<int, kPartCount> usedActions{};
    for (int p = 0; p < kPartCount; ++p) {
        releasePlist(p);
        // Hair and weapon are drawn for players and bosses only, the wing for players out of war
        // look, and none of them without an id.
        const bool shown = partIds[p] != -1 &&
                           !((p == PART_HAIR || p == PART_WEAPON) && resType != RES_PLAYER && resType != RES_BOSS) &&
                           !(p == PART_WING && (resType != RES_PLAYER || warFlag));
        if (!shown) {
            hidePart(p);
            continue;
        }
        engine::Sprite* sprite = partSprites[p].get();
        if (p == PART_WING)
            sprite->setTextureRect(engine::Rect(0, 0, 1, 1));
        sprite->setVisible(true);
        engine::Animation* animation = findPartAnimation(p, usedActions[p]);
        if (!animation) {
            hidePart(p);
            continue;
        }
        // Wing and weapon exclude each other. This works because the wing comes after the weapon
        // in the loop; the other way round the weapon would be shown again.
        if (p == PART_WING)
            hidePart(PART_WEAPON);
        if (p == PART_BODY)
            totalFrames = static_cast<int32_t>(animation->getFrameCount());
        // Stopped first, so the playback it held can be replayed with the new animation.
        sprite->stopAllActions();
        partActions[p] = makePlayback(p, animation);
        // The sprite shows the first frame at once, before its action first steps.
        sprite->setSpriteFrame(animation->getFrames().front()->getSpriteFrame());
    }
    // Both settings are used up by the playbacks made above and must not affect the next rebuild.
    frameBoundSet = false;
    framesSet = false;
    // A second pass, because the wing may have hidden the weapon after its playback was made.
    for (int p = 0; p < kPartCount; ++p)
        placePart(p, usedActions[p]);
}

void CRenderObj::placePart(int part, int usedAction)
{
    engine::Sprite* sprite = partSprites[part].get();
    sprite->stopAllActions();
    sprite->setFlippedX(flipX);
    if (!sprite->isVisible())
        return;
    if (partActions[part])
        sprite->runAction(partActions[part].get());
    const unsigned long code = part == PART_WING ? kWingResCode : resCode;
    int percent = CCharaResInfoMgr::getInstance()->GetResScale(resType, code, part, partIds[part], usedAction, renderDir);
    // A missing or negative entry would otherwise divide by zero or turn the picture over.
    if (percent <= 0)
        percent = CCharaResInfoMgr::kDefaultScalePercent;
    // Undoes the size the picture was stored at: an entry of 50 percent is drawn at twice its
    // size.
    sprite->setScale(100.0f / static_cast<float>(percent));
    const auto sx = static_cast<float>(spotX), sy = static_cast<float>(spotY);
    // Places the picture so that its spot falls on the layer's origin. With spot (100, 150) the
    // top left corner goes to (-100, 150); mirrored, the top right corner goes to (100, 150), so
    // turning does not shift the figure.
    if (flipX) {
        sprite->setAnchorPoint({1, 1});
        sprite->setPosition(sx, sy);
    } else {
        sprite->setAnchorPoint({0, 1});
        sprite->setPosition(-sx, sy);
    }
}

// ---- copies

void CRenderObj::CopyRenderState(CRenderObj* src, bool withFrames)
{
    // Fields are copied directly rather than through the setters, which would reset parts and
    // frames or act on only half of the copied state.
    if (!src)
        return;
    warFlag = src->warFlag;
    resCode = src->resCode;
    resType = src->resType;
    partIds = src->partIds;
    action = src->action;
    dir = src->dir;
    renderDir = src->renderDir;
    flipX = src->flipX;
    // Makes the copy follow the source's loopFlag instead of the default for the action.
    explicitLoop = true;
    loopFlag = src->loopFlag;
    if (withFrames) {
        // Has to come before UpdateActionRes, which uses and then clears the start frame. In this
        // case the copy keeps its own rate.
        SetFrames(src->GetFrames());
        if (bodyLayer && src->bodyLayer)
            bodyLayer->setPositionY(src->bodyLayer->getPositionY());
    } else {
        fps = src->fps;
    }
    UpdateActionRes();
    // The rebuild has just been done, so the next Update need not repeat it and restart the
    // picture.
    resDirty = false;
    // One pixel less in y puts the copy just behind the source under the y-based z-order.
    SetPos(src->x, src->y - 1, true);
}
