/*
 * Fills a window-sized render texture with a dim colour, cuts at most one rectangular hole in it
 * and uses that rectangle to decide which touches pass to what lies beneath. Both hole setters
 * start with clear, which drops the old hole and turns touch handling off, then size and place
 * holeLayer and finish in cutHole. Touch handling must therefore be switched on after the hole is
 * set, by setTouchenabled or by onEnter when the mask joins the scene later. The start of a touch
 * is reported to the script handlers before the hole is checked.
 */
#include "FrameWork/FW_Util/CGuildMask.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_Util/MaskTouches.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptCall.h"

#include <cmath>

using namespace engine;

const Color4F CGuildMask::kDimColor(0, 0, 0, 0.5f);

namespace {

// Drawn over the stored dimming with these factors, the hole keeps alpha x alpha: a quarter
// where the rest keeps a half.
constexpr BlendFunc kHoleBlend{GL_ZERO, GL_DST_ALPHA};

} // namespace

CGuildMask::~CGuildMask()
{
    switchMaskTouchesOff(listener);
    // Gives back the reference taken in init, which is separate from the one the parent holds.
    if (holeLayer)
        holeLayer->release();
}

bool CGuildMask::init()
{
    if (!Node::init())
        return false;
    // A second init replaces the shapes of the first rather than leaking them.
    if (holeLayer) {
        holeLayer->removeFromParent();
        holeLayer->release();
    }
    holeLayer = LayerColor::create(Color4B{0, 0, 0, 128}, 1, 1);
    if (!holeLayer)
        return false;
    addChild(holeLayer);
    // This extra reference keeps the pointer valid after removeFromParent; the destructor, destory
    // or a second init releases it.
    holeLayer->retain();
    // The texture is not retained here, only held as a child, so the pointer is cleared as soon as
    // it is removed.
    if (renderTexture) {
        renderTexture->removeFromParent();
        renderTexture = nullptr;
    }
    const Size window = Director::getInstance()->getWinSize();
    renderTexture = RenderTexture::create(int(std::lround(window.width)), int(std::lround(window.height)));
    if (!renderTexture)
        return false;
    addChild(renderTexture);
    renderTexture->setPosition(window.width / 2, window.height / 2);
    renderTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    clear(kDimColor);
    return true;
}

void CGuildMask::clear(const Color4F& colour)
{
    if (renderTexture)
        renderTexture->clear(colour.r, colour.g, colour.b, colour.a);
    // With no holes listed ccTouchBegan claims every touch, so leaving the listener on here would
    // block the whole screen.
    setTouchenabled(false);
    holeRects.clear();
}

void CGuildMask::setRectMask(float w, float h, const Vec2& position)
{
    // Comes before the size test, so that a zero size still removes the previous hole.
    clear(kDimColor);
    // A zero size cuts no hole, and no area where touches pass.
    if (w == 0 || h == 0 || !holeLayer)
        return;
    holeWidth = w;
    holeHeight = h;
    holeLayer->setContentSize(Size(w, h));
    holeLayer->setPosition(position);
    cutHole();
}

void CGuildMask::setCCNodeMask(const Vec2& position, Node* node, float w, float h)
{
    clear(kDimColor);
    if (!node)
        return;
    holeWidth = w;
    holeHeight = h;
    if (w == 0 || h == 0 || !holeLayer)
        return;
    // The node's size on screen: the lengths of its world transform's axes.
    const Mat4 world = node->getNodeToWorldTransform();
    // The length of an axis ignores rotation: for a node scaled by 2 and turned 90 degrees, m[0]
    // is 0 and m[1] is 2, which still gives 2.
    const float scaleX = std::hypot(world.m[0], world.m[1]);
    const float scaleY = std::hypot(world.m[4], world.m[5]);
    const Vec2 anchor = node->getAnchorPoint();
    holeLayer->setContentSize(Size(w * scaleX, h * scaleY));
    holeLayer->setPosition(position.x - anchor.x * w, position.y - anchor.y * h);
    cutHole();
}

void CGuildMask::cutHole()
{
    // The zero source factor makes the layer's own colour and alpha irrelevant; just the area it
    // covers matters.
    holeLayer->setBlendFunc(kHoleBlend);
    // Between begin and end the drawing goes into the texture, on top of the dimming that clear
    // stored there.
    renderTexture->begin();
    holeLayer->visit();
    renderTexture->end();
    // The box is in the mask's own coordinates, while ccTouchBegan compares it with the touch's
    // window position. The two agree as long as the mask sits unscaled and unrotated at the
    // window's origin.
    holeRects.push_back(holeLayer->getBoundingBox());
}

void CGuildMask::setTouchenabled(bool enabled) { switchMaskTouches(listener, this, enabled); }

// Registering a name again replaces its handler, and unregistering an unknown name does nothing.
void CGuildMask::RegistScripttouchBegan(const std::string& name, int handler) { touchBeganHandlers[name] = handler; }

void CGuildMask::UnregistScripttouchBegan(const std::string& name) { touchBeganHandlers.erase(name); }

void CGuildMask::RegistScripttouchEnd(const std::string& name, int handler) { touchEndedHandlers[name] = handler; }

void CGuildMask::UnregistScripttouchEnd(const std::string& name) { touchEndedHandlers.erase(name); }

void CGuildMask::onEnter()
{
    Node::onEnter();
    setTouchenabled(true);
}

void CGuildMask::onExit()
{
    setTouchenabled(false);
    Node::onExit();
}

void CGuildMask::callHandlers(const std::map<std::string, int>& handlers, const char* logLine, Touch* touch) const
{
    // Handlers get camera world coordinates, converted from the view position cut to whole
    // numbers; the hole test uses getLocation instead.
    const Vec2 view = touch->getLocationInView();
    const Vec2 world = CCamera::instance()->convertScreenToWorld(int(view.x), int(view.y));
    // A handler may register, unregister or destroy the mask: call from a copy.
    const std::map<std::string, int> calls = handlers;
    // Because of the copy, a handler unregistered by an earlier one in this round is still called
    // once more.
    for (const auto& [name, handler] : calls) {
        log("%s", logLine);
        callScriptHandler(handler, world.x, world.y);
    }
}

bool CGuildMask::ccTouchBegan(Touch* touch, Event*)
{
    // A handler may call destory and drop the last reference, yet holeRects is read after the
    // handlers return.
    const RefPtr<CGuildMask> keepAlive(this);
    callHandlers(touchBeganHandlers, ">>>CGuildMask::ccTouchBegan", touch);
    const Vec2 location = touch->getLocation();
    // The handlers have already run, so a hole set by one of them counts for this same touch.
    for (const Rect& hole : holeRects)
        if (hole.containsPoint(location))
            return false;
    // Only a claimed touch delivers its end, so one that began inside the hole never reaches the
    // touch-ended handlers.
    return true;
}

void CGuildMask::ccTouchMoved(Touch*, Event*) {}

void CGuildMask::ccTouchEnded(Touch* touch, Event*)
{
    const RefPtr<CGuildMask> keepAlive(this);
    callHandlers(touchEndedHandlers, ">>>CGuildMask::ccTouchEnded", touch);
}

void CGuildMask::destory()
{
    switchMaskTouchesOff(listener);
    touchBeganHandlers.clear();
    touchEndedHandlers.clear();
    // Clearing the pointer keeps the destructor from releasing the layer twice, allows a second
    // call, and makes the hole setters stop at their holeLayer test.
    if (holeLayer) {
        holeLayer->removeFromParent();
        holeLayer->release();
        holeLayer = nullptr;
    }
    // Last: with its parent gone the mask may be freed at once.
    removeFromParent();
}
