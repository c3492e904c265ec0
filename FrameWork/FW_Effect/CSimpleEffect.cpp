/*
 * Shows one animated effect: an outer node carries position, rotation, scale and opacity, and an
 * inner sprite plays the frames, offset so that the art's registration point lies on the outer
 * origin. Setters for the art and the placement mostly store values and raise m_resDirty or
 * m_posDirty; Update then looks the art up, restarts the animation and places the node. The end of
 * a one-shot animation reaches IsFinish through the shared m_callRef. End returns the object to
 * its initial state, so it can be started again with a new effect ID.
 */
#include "FrameWork/FW_Effect/CSimpleEffect.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/chara/CCallRefObj.h"
#include "engine/actions/ActionGroups.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Speed.h"
#include "engine/resources/Animation.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteSheet.h"
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kEffectFolder = "effect";
// A frozen animation still needs a frame time; this one never advances in practice.
constexpr float kFrozenFrameSeconds = 10000.0f;
constexpr int kInitialSpotX = 240;
constexpr int kInitialSpotY = 325;
// No temporary speed factor is running.
constexpr float kNoTimedSpeed = -1.0f;

int g_nextSerial = 1;

// "se_00012_3": the art of one resource direction of one effect.
void animationName(char (&name)[32], int effId, int resDir)
{
    // The longest result, with two negative ten-digit numbers, is 26 characters and fits the
    // buffer with its terminator.
    std::snprintf(name, sizeof name, "se_%05d_%d", effId, resDir);
}

float frameSeconds(int fps)
{
    if (fps == 0)
        return kFrozenFrameSeconds;
    // 10 and -10 both give 0.1 seconds; the sign is used by RunAnimation, which plays negative
    // rates in reverse.
    return 1.0f / float(std::abs(fps));
}

uint8_t colourByte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// Resource direction and mirroring of a facing, for the direction types that have art per facing.
struct ResDirChoice {
    // False leaves the resource direction and mirroring as they were.
    bool known;
    int resDir;
    bool mirror;
};

ResDirChoice chooseFiveDirections(int dir)
{
    // Facings are laid out like a number pad. Five are drawn (2, 3, 6, 8, 9), and the left-hand
    // ones 1, 4 and 7 are the mirrored 3, 6 and 9. Any other value, such as 5, is not known.
    switch (dir) {
    case 2:
    case 3:
    case 6:
    case 8:
    case 9:
        return {true, dir, false};
    case 1:
        return {true, 3, true};
    case 4:
        return {true, 6, true};
    case 7:
        return {true, 9, true};
    default:
        return {false, 0, false};
    }
}

// Two pictures only: down-right (3) and up-right (9), mirrored for the left-hand facings.
ResDirChoice chooseTwoDirections(int dir)
{
    switch (dir) {
    case 1:
    case 2:
        return {true, 3, true};
    case 4:
    case 7:
        return {true, 9, true};
    case 8:
    case 9:
        return {true, 9, false};
    default:
        return {true, 3, false};
    }
}

} // namespace

CSimpleEffect* CSimpleEffect::create()
{
    auto* effect = new CSimpleEffect();
    effect->autorelease();
    return effect;
}

CSimpleEffect::CSimpleEffect() : m_serial(g_nextSerial++)
{
    Sprite::init();
    m_sprite = engine::Sprite::create();
    addChild(m_sprite);
    m_callRef = CCallRefObj::create();
    m_callRef->retain();
    // Must follow the creation of m_callRef, which Reset uses.
    Reset();
}

CSimpleEffect::~CSimpleEffect()
{
    ReleasePlist();
    // Gives up this object's reference only; a callback still held by an action keeps its own.
    m_callRef->release();
}

void CSimpleEffect::Reset()
{
    m_dirType = 0;
    m_started = false;
    m_effId = -1;
    m_fps = 0;
    m_loop = false;
    m_dir = kDefaultDir;
    m_forceDir = false;
    m_resDir = kDefaultDir;
    m_singleDir = false;
    m_mirror = false;
    m_globalScale = m_scaleX = m_scaleY = m_realScaleX = m_realScaleY = 1.0f;
    m_spotX = kInitialSpotX;
    m_spotY = kInitialSpotY;
    m_rotation = 0;
    m_x = m_y = 0;
    m_alpha = 1.0f;
    m_posType = POS_MAP;
    m_zType = Z_BY_Y;
    m_resDirty = true;
    // Used by PosUpdate as the place last applied.
    m_lastX = m_lastY = -1;
    m_posDirty = false;
    m_fadeElapsed = m_fadeDuration = m_fadeChange = m_fadeStart = m_fadeEnd = 0;
    m_fading = false;
    m_speedTimeLeft = kNoTimedSpeed;
    m_callRef->Reset();
    m_plist[0] = '\0';
    m_frameBound = false;
    m_firstFrame = m_lastFrame = -1;
}

// ---- lifetime

void CSimpleEffect::StartToLayer(int layer)
{
    m_started = true;
    CLayerManager::instance()->AddToLayer(layer, this, 0);
}

void CSimpleEffect::StartToNode(engine::Node* node)
{
    // Set even for a null node. The effect then has no parent, and the manager removes it at its
    // next update.
    m_started = true;
    if (node)
        node->addChild(this);
}

void CSimpleEffect::End()
{
    // Must come before Reset, which blanks m_plist and with it the name to be released.
    ReleasePlist();
    Reset();
    // Reset touches only the fields, so the looks already applied to the nodes are undone one by
    // one from here on.
    ResetColor();
    ResetHSLColor();
    setRotation(0);
    setScale(1.0f, 1.0f);
    m_sprite->resetBlendFunc();
    m_sprite->stopAllActions();
    m_sprite->setTexture(nullptr);
    m_sprite->setTextureRect(engine::Rect());
    // A reused object must not show the last user's selection box.
    if (m_selBox)
        m_selBox->setVisible(false);
    stopAllActions();
    removeFromParent();
}

void CSimpleEffect::Update(float dt)
{
    if (!m_started)
        return;
    // Counts down only a timed factor; the idle value is negative and is passed over.
    if (m_speedTimeLeft >= 0) {
        m_speedTimeLeft -= dt;
        if (m_speedTimeLeft < 0) {
            m_speedTimeLeft = kNoTimedSpeed;
            SetFPSTimes(1.0f);
        }
    }
    if (m_fading) {
        m_fadeElapsed += dt;
        // Fading out over 2 seconds to 0, after 0.5 seconds alpha is 1 - 0.25 * 1 = 0.75. Fading
        // in from 0 the change is -1, giving 0 + 0.25. A duration of 0 goes straight to the end
        // value and never divides.
        if (m_fadeElapsed < m_fadeDuration) {
            SetAlpha(m_fadeStart - (m_fadeElapsed / m_fadeDuration) * m_fadeChange);
        } else {
            SetAlpha(m_fadeEnd);
            m_fading = false;
        }
    }
    // The art comes before the placement, so a changed facing or mirroring is drawn and placed in
    // the same frame.
    ResUpdate();
    // Map effects are checked on each update; the other position types only after a setter has
    // raised the flag.
    if (m_posType == POS_MAP || m_posDirty) {
        PosUpdate(m_posDirty);
        m_posDirty = false;
    }
}

// ---- the art

void CSimpleEffect::SetEffectID(int id)
{
    // Puts the spot and direction type back to their initial values, so call this before the
    // setters for those.
    m_effId = id;
    m_spotX = kInitialSpotX;
    m_spotY = kInitialSpotY;
    m_singleDir = false;
    m_dirType = 0;
    m_resDirty = true;
}

void CSimpleEffect::SetDir(int dir)
{
    // The forced pass is for SetDirType: the facing may be unchanged while the new type maps it to
    // other art.
    if (dir != m_dir || m_forceDir) {
        m_forceDir = false;
        m_dir = dir;
        ResDirChoice choice{false, 0, false};
        switch (m_dirType) {
        case 0:
        case 5:
            choice = chooseFiveDirections(dir);
            break;
        case 1:
            choice = {true, kSingleResDir, false};
            // Marks the art as serving all facings, which PlaceInnerSprite takes into account once
            // the effect is rotated.
            m_singleDir = true;
            break;
        case 2:
            choice = chooseTwoDirections(dir);
            break;
        default:
            break;
        }
        if (choice.known) {
            m_resDir = choice.resDir;
            m_mirror = choice.mirror;
        }
    }
    // Raised even for an unchanged facing, so a call restarts the animation at the next update.
    m_resDirty = true;
    m_posDirty = true;
}

void CSimpleEffect::SetDirType(int type)
{
    m_dirType = type;
    // The new type takes effect at the next SetDir, which would otherwise ignore an unchanged
    // facing.
    m_forceDir = true;
}

void CSimpleEffect::SetLoopState(bool loop) { m_loop = loop; }
void CSimpleEffect::SetFPS(int fps)
{
    m_fps = fps;
    m_resDirty = true;
}

void CSimpleEffect::SetFrameBound(int first, int last)
{
    // The bound serves the next animation start only: ResUpdate clears the flag, and a later
    // restart plays the full range unless this is called again.
    m_frameBound = true;
    m_firstFrame = first;
    m_lastFrame = last;
    m_resDirty = true;
}

engine::Animation* CSimpleEffect::LookUpAnimation(int resDir, bool allowSubstitute)
{
    char name[32];
    animationName(name, m_effId, resDir);
    return CLoadMgr::getInstance()->GetAnimation(name, kEffectFolder, m_plist, allowSubstitute);
}

engine::Animation* CSimpleEffect::FindAnimation()
{
    // The old name is released first, because the lookups below are handed the same buffer.
    ReleasePlist();
    // Once an earlier lookup has found type 0 art to be single-direction, the search goes straight
    // to that one.
    const bool sharedArt = m_dirType == 0 && m_singleDir;
    const int resDir = sharedArt ? kSingleResDir : m_resDir;
    if (engine::Animation* animation = LookUpAnimation(resDir, false))
        return animation;
    // Art drawn for one direction only serves every facing.
    if (m_dirType == 0 && !m_singleDir) {
        if (engine::Animation* animation = LookUpAnimation(kSingleResDir, false)) {
            m_singleDir = true;
            return animation;
        }
    }
    // Substitutes are allowed only on this last try; allowed earlier, one could hide the real
    // single-direction art.
    return LookUpAnimation(resDir, true);
}

void CSimpleEffect::RunAnimation(engine::Animation* animation)
{
    animation->setDelayPerUnit(frameSeconds(m_fps));
    engine::Animate* animate = m_frameBound ? engine::Animate::create(animation, m_firstFrame, m_lastFrame)
                                            : engine::Animate::create(animation);
    if (!animate)
        return;
    // The frame time lost the sign of the rate, so the direction of play is set here.
    animate->setReversed(m_fps < 0);
    engine::Action* play = nullptr;
    if (m_loop) {
        // A loop has no end callback, so while its animation plays it does not report a finish.
        play = engine::RepeatForever::create(animate);
    } else {
        // The callback holds its own reference, so the signal object outlives this effect if the
        // action does.
        engine::RefPtr<CCallRefObj> signal(m_callRef);
        play = engine::Sequence::create({animate, engine::CallFunc::create([signal] { signal->CallEnd(); })});
    }
    // Wrapped and tagged so that SetFPSTimes can change the pace of the running animation without
    // restarting it.
    engine::Speed* speed = engine::Speed::create(play, 1.0f);
    speed->setTag(kSpeedActionTag);
    // Otherwise the previous animation would go on setting frames alongside the new one.
    m_sprite->stopAllActions();
    m_sprite->runAction(speed);
}

void CSimpleEffect::ResUpdate()
{
    if (m_effId == -1 || !m_resDirty)
        return;
    engine::Animation* animation = FindAnimation();
    if (!animation) {
        // Missing art counts as finished, so an effect with endOnFinish does not linger unseen in
        // the manager.
        m_callRef->CallEnd();
        setVisible(false);
    } else {
        // Clears the end reported by the previous animation before the new one starts.
        m_callRef->Reset();
        setVisible(true);
        RunAnimation(animation);
    }
    m_frameBound = false;
    m_resDirty = false;
    SetAlpha(m_alpha);
}

void CSimpleEffect::ReleasePlist() { CLoadMgr::getInstance()->ReleasePlistName(m_plist); }

bool CSimpleEffect::IsFinish() const { return m_callRef->IsEnded(); }

bool CSimpleEffect::GetResSize(int& width, int& height) const
{
    width = height = 0;
    // Empty until an animation has been looked up, so there is no size before the first update
    // after a start.
    if (m_plist[0] == '\0')
        return false;
    const std::string key = CLoadMgr::getInstance()->GetResFilePath(m_plist);
    // When no path is known for the name, the name itself is tried as the path.
    const engine::ValueMap list = engine::FileUtils::getInstance().getValueMapFromFile(key.empty() ? m_plist : key);
    const auto metadata = list.find("metadata");
    if (metadata == list.end() || metadata->second.getType() != engine::Value::Type::MAP)
        return false;
    const engine::ValueMap& fields = metadata->second.asValueMap();
    const auto size = fields.find("size");
    if (size == fields.end())
        return false;
    const std::optional<engine::Size> parsed = engine::sizeFromString(size->second.asString());
    if (!parsed)
        return false;
    // Fractions are dropped; every failure above leaves both at 0.
    width = int(parsed->width);
    height = int(parsed->height);
    return true;
}

// ---- placement

void CSimpleEffect::SetPos(int x, int y)
{
    m_x = x;
    m_y = y;
    m_posDirty = true;
}

void CSimpleEffect::GetPos(int& x, int& y) const
{
    x = m_x;
    y = m_y;
}

void CSimpleEffect::SetPosType(int type)
{
    m_posType = type;
    m_posDirty = true;
}

void CSimpleEffect::SetSpot(int x, int y)
{
    m_spotX = x;
    m_spotY = y;
    m_posDirty = true;
}

void CSimpleEffect::GetSpot(int& x, int& y) const
{
    x = m_spotX;
    y = m_spotY;
}

void CSimpleEffect::SetZType(int type)
{
    m_zType = type;
    ApplyZOrder();
}

void CSimpleEffect::ApplyZOrder()
{
    effectplacement::applyZOrder(*this, m_zType, m_y);
}

void CSimpleEffect::PosUpdate(bool force)
{
    if (!effectplacement::place(*this, m_posType, m_x, m_y, m_lastX, m_lastY, force))
        return;
    PlaceInnerSprite();
    // Only this type depends on the y position, so only it needs a new order after a move.
    if (m_zType == Z_BY_Y)
        ApplyZOrder();
}

// The frame's registration point on the effect's origin, mirrored about it when asked. Art that
// serves every facing is not mirrored once rotated: the rotation already orients it.
void CSimpleEffect::PlaceInnerSprite()
{
    const bool mirrored = m_mirror && !(m_singleDir && m_rotation != 0);
    m_sprite->setFlippedX(mirrored);
    if (mirrored) {
        // With the spot at (240, 325) the frame's top right corner goes to (240, 325); unmirrored,
        // the top left goes to (-240, 325). In both cases the point 240 in from that edge and 325
        // down lies on the origin, for a sprite at scale 1.
        m_sprite->setAnchorPoint(engine::Vec2(1, 1));
        m_sprite->setPosition(float(m_spotX), float(m_spotY));
    } else {
        m_sprite->setAnchorPoint(engine::Vec2(0, 1));
        m_sprite->setPosition(float(-m_spotX), float(m_spotY));
    }
}

engine::Rect CSimpleEffect::GetRect() const
{
    // Measured in the effect's own coordinates, so its position, scale and rotation are not
    // included.
    engine::Rect box = m_sprite->getBoundingBox();
    const engine::Vec2 offset = m_sprite->getOffsetPosition();
    // Cut towards zero, so -12.7 becomes -12; the size keeps its fraction.
    box.origin.x = std::trunc(box.origin.x + offset.x);
    box.origin.y = std::trunc(box.origin.y + offset.y);
    return box;
}

// ---- looks

void CSimpleEffect::SetAlpha(float alpha)
{
    m_alpha = alpha;
    // 0.5 gives 127; 1 and above give 255, and negative values are clamped to 0.
    const int opacity = alpha < 1.0f ? int(alpha * 255.0f) : 255;
    setOpacity(uint8_t(std::clamp(opacity, 0, 255)));
    // The picture is a child, so it follows this node's opacity only through cascading, which is
    // switched off again when opaque.
    setCascadeOpacityEnabled(alpha < 1.0f);
}

void CSimpleEffect::FadeIn(float seconds, float startAlpha)
{
    m_fading = true;
    m_fadeElapsed = 0;
    m_fadeDuration = seconds;
    m_fadeStart = startAlpha;
    m_fadeEnd = 1.0f;
    // The negative change makes the subtraction in Update raise alpha towards 1.
    m_fadeChange = startAlpha - 1.0f;
}

void CSimpleEffect::FadeOut(float seconds, float endAlpha)
{
    m_fading = true;
    m_fadeElapsed = 0;
    m_fadeDuration = seconds;
    m_fadeStart = 1.0f;
    m_fadeEnd = endAlpha;
    m_fadeChange = 1.0f - endAlpha;
}

void CSimpleEffect::SetBlendMode(int mode)
{
    switch (mode) {
    case BLEND_ADD:
        m_sprite->setBlendFunc(engine::BlendFunc{GL_SRC_ALPHA, GL_ONE});
        break;
    case BLEND_SCREEN:
        m_sprite->setBlendFunc(engine::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR});
        break;
    default:
        m_sprite->resetBlendFunc();
        break;
    }
}

void CSimpleEffect::SetColor(int r, int g, int b)
{
    m_sprite->setCascadeColorEnabled(true);
    // Applied to the inner sprite, so the selection box is not tinted. Values outside the byte
    // range are clamped, 300 to 255.
    m_sprite->setColor(engine::Color3B{colourByte(r), colourByte(g), colourByte(b)});
}

void CSimpleEffect::ResetColor()
{
    m_sprite->setCascadeColorEnabled(false);
    m_sprite->setColor(engine::Color3B::WHITE);
}

void CSimpleEffect::SetHSLColor(float h, float s, float l) { m_sprite->setHSL(engine::Vec4{h, s, l, 0}); }
void CSimpleEffect::ResetHSLColor() { m_sprite->clearHSL(); }

void CSimpleEffect::SetRotation(float degrees)
{
    m_rotation = degrees;
    setRotation(degrees);
    // Rotation decides whether single-direction art is mirrored, so the inner sprite must be
    // placed again.
    m_posDirty = true;
}

void CSimpleEffect::SetScale(float scale)
{
    m_scaleX = m_scaleY = scale;
    ApplyScale();
}

void CSimpleEffect::SetScaleEx(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY == 0 ? scaleX : scaleY;
    ApplyScale();
}

void CSimpleEffect::SetGlobalScale(float scale)
{
    m_globalScale = scale;
    ApplyScale();
}

void CSimpleEffect::ApplyScale()
{
    // Own and global scale are kept apart, so either can change without losing the other: 1.5 with
    // a global 0.5 shows at 0.75.
    m_realScaleX = m_scaleX * m_globalScale;
    m_realScaleY = m_scaleY * m_globalScale;
    setScale(m_realScaleX, m_realScaleY);
    m_posDirty = true;
}

// Scales the inner sprite by the inverse, apart from the scales on the outer node: 0.5 draws the
// art at twice its size. The scale must not be 0.
void CSimpleEffect::SetOrgScale(float scale) { m_sprite->setScale(1.0f / scale); }

// ---- speed

engine::Speed* CSimpleEffect::GetSpeedAction() const
{
    // The cast relies on kSpeedActionTag being given only to the Speed action made in
    // RunAnimation.
    return static_cast<engine::Speed*>(m_sprite->getActionByTag(kSpeedActionTag));
}

void CSimpleEffect::SetFPSTimes(float factor)
{
    // Without a running animation, as before the first update after a start, the factor is
    // dropped.
    if (engine::Speed* speed = GetSpeedAction())
        speed->setSpeed(factor);
}

void CSimpleEffect::SetFPSTimesLast(float factor, float seconds)
{
    SetFPSTimes(factor);
    // When this runs out Update sets the factor back to 1. A negative time is never counted down,
    // so the factor then stays.
    m_speedTimeLeft = seconds;
}

// Stops the frames only; fades and the timed speed stand still because the manager makes no
// updates while paused.
void CSimpleEffect::Pause() { m_sprite->getActionManager()->pauseTarget(m_sprite); }
void CSimpleEffect::Resume() { m_sprite->getActionManager()->resumeTarget(m_sprite); }

// ---- selection box

void CSimpleEffect::DrawSelBox(const engine::Rect& rect)
{
    if (!m_selBox)
        return;
    m_selBox->clear();
    const engine::Vec2 corners[4] = {rect.origin, engine::Vec2(rect.getMaxX(), rect.getMinY()),
                                     engine::Vec2(rect.getMaxX(), rect.getMaxY()),
                                     engine::Vec2(rect.getMinX(), rect.getMaxY())};
    // The fill has alpha 0, which leaves the blue border of width 1 as the visible part.
    m_selBox->drawPolygon({corners[0], corners[1], corners[2], corners[3]}, engine::Color4F(1, 0, 0, 0), 1.0f,
                          engine::Color4F(0, 0, 1, 1));
}

void CSimpleEffect::ShowSelBox(bool show, const engine::Rect& rect)
{
    if (!m_selBox) {
        m_selBox = engine::DrawNode::create();
        addChild(m_selBox);
        DrawSelBox(rect);
    }
    m_selBox->setVisible(show);
}
