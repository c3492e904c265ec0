/*
 * Covers the window with a sprite that claims touches while its listener is on and passes the
 * point where each ends to a script handler. Entering the scene switches the listener on, and
 * leaving it or destruction switches it off. The black background is created once in init and
 * afterwards just shown or hidden.
 */
#include "FrameWork/FW_Util/CFullScreenClickMask.h"

#include "FrameWork/FW_Util/MaskTouches.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptCall.h"

#include <algorithm>

using namespace engine;

CFullScreenClickMask* CFullScreenClickMask::create()
{
    auto* mask = new CFullScreenClickMask();
    return autoreleaseIfInitialized(mask, mask->init());
}

CFullScreenClickMask::~CFullScreenClickMask() { setTouchenabled(false); }

bool CFullScreenClickMask::init()
{
    if (!Sprite::init())
        return false;
    setAnchorPoint(Vec2(0, 0));
    clickHandler = 0;
    const Size window = Director::getInstance()->getWinSize();
    background = LayerColor::create(Color4B{0, 0, 0, 255}, window.width, window.height);
    // The background setters use this pointer unchecked, so they may be called only after init has
    // succeeded.
    if (!background)
        return false;
    background->setAnchorPoint(Vec2(0, 0));
    background->setCascadeOpacityEnabled(true);
    background->setVisible(false);
    addChild(background);
    setCascadeOpacityEnabled(true);
    return true;
}

void CFullScreenClickMask::setClickFun(int handler) { clickHandler = handler; }

void CFullScreenClickMask::setBgBlack() { background->setVisible(true); }

void CFullScreenClickMask::setBgNormal() { background->setVisible(false); }

void CFullScreenClickMask::setOpacity(int opacity)
{
    // Clamped before narrowing: otherwise 300 would wrap to 44 and -1 to 255.
    const auto value = uint8_t(std::clamp(opacity, 0, 255));
    // The class name is needed: an unqualified call would pick this int version again and recurse
    // without end.
    Node::setOpacity(value);
    background->setOpacity(value);
}

void CFullScreenClickMask::setTouchenabled(bool enabled) { switchMaskTouches(listener, this, enabled); }

void CFullScreenClickMask::onEnter()
{
    Sprite::onEnter();
    setTouchenabled(true);
}

void CFullScreenClickMask::onExit()
{
    setTouchenabled(false);
    Sprite::onExit();
}

// Claiming the touch is what brings its later moves and its end to this mask.
bool CFullScreenClickMask::ccTouchBegan(Touch*, Event*) { return true; }

void CFullScreenClickMask::ccTouchMoved(Touch*, Event*) {}

void CFullScreenClickMask::ccTouchEnded(Touch* touch, Event*)
{
    // Without a handler the touch is still claimed, merely not reported.
    if (clickHandler == 0)
        return;
    log(">>>CFullScreenClickMask::ccTouchEnded");
    const Vec2 location = touch->getLocation();
    callScriptHandler(clickHandler, location.x, location.y);
}
