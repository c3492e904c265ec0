/*
 * Turns touches on a node into highlight changes, touch callbacks and clicks. While the widget is
 * running with touches on, it holds a listener whose callbacks lead to the onTouch methods; listen
 * makes and drops it as the widget enters, leaves or switches touches. onTouchBegan decides
 * whether the touch is taken, moves update the highlight, and the end becomes either ENDED with a
 * click or CANCELED. The bright and highlighted flags combine in getState, and subclasses redraw
 * through onStateChanged.
 */
#include "engine/ui/Widget.h"

#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"

namespace engine {

namespace {

bool g_clickSoundsEnabled = true;

} // namespace

Widget* Widget::create()
{
    auto* widget = new Widget();
    return autoreleaseIfInitialized(widget, widget->init());
}

Widget::~Widget() { listen(false); }

bool Widget::init()
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Widget::setClickSoundsEnabled(bool enabled) { g_clickSoundsEnabled = enabled; }
bool Widget::areClickSoundsEnabled() { return g_clickSoundsEnabled; }

// ---- states ----

Widget::State Widget::getState() const
{
    // Not bright wins over highlighted, which may stay set meanwhile: setBright(true) during a
    // held touch brings back PRESSED.
    if (!_bright)
        return State::DISABLED;
    return _highlighted ? State::PRESSED : State::NORMAL;
}

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Cleared directly, since setBright below reports the change once for both flags. Enabling
    // also overrides an earlier setBright(false).
    if (!enabled)
        _highlighted = false;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    onStateChanged(getState());
}

void Widget::setHighlighted(bool highlighted)
{
    if (highlighted == _highlighted)
        return;
    _highlighted = highlighted;
    onStateChanged(getState());
}

// ---- touches ----

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled)
        return;
    _touchEnabled = enabled;
    // Outside a running scene only the flag is kept; onEnter starts the listener later.
    listen(enabled && isRunning());
}

void Widget::setSwallowTouches(bool swallow)
{
    _swallowTouches = swallow;
    if (_listener)
        _listener->setSwallowTouches(swallow);
}

void Widget::onEnter()
{
    Node::onEnter();
    listen(_touchEnabled);
}

void Widget::onExit()
{
    listen(false);
    setHighlighted(false);
    Node::onExit();
}

void Widget::listen(bool on)
{
    Director* director = Director::peekInstance();
    if (_listener && (!on || !director)) {
        // Without a director there is no dispatcher to leave, but the reference taken with retain
        // is still given back.
        if (director)
            director->getEventDispatcher()->removeEventListener(_listener);
        // The listener's release(touch) hides Ref's own.
        static_cast<Ref*>(_listener)->release();
        _listener = nullptr;
    }
    if (!on || _listener || !director)
        return;
    _listener = EventListenerTouchOneByOne::create();
    _listener->retain();
    _listener->setSwallowTouches(_swallowTouches);
    // The callbacks hold a plain pointer to the widget, so the destructor has to drop the
    // listener.
    _listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
}

bool Widget::isShownInScene() const
{
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

bool Widget::hitTest(const Vec2& worldPoint) const
{
    const Vec2 local = convertToNodeSpace(worldPoint);
    const Size& size = getContentSize();
    // The far edges are excluded: in a 100 by 40 widget (0, 0) hits and (100, 20) misses, and a
    // widget of zero size is never hit.
    return local.x >= 0 && local.y >= 0 && local.x < size.width && local.y < size.height;
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    if (!touch || !_enabled || !_touchEnabled || !isShownInScene() || !hitTest(touch->getLocation()))
        return false;
    // A callback may remove the last reference to the widget.
    const RefPtr<Widget> keep(this);
    setHighlighted(true);
    notify(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    const RefPtr<Widget> keep(this);
    setHighlighted(_enabled && touch && hitTest(touch->getLocation()));
    notify(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    const RefPtr<Widget> keep(this);
    // Decided before the callbacks run, so an ENDED callback that disables the widget does not
    // stop the click.
    const bool onWidget = _enabled && touch && hitTest(touch->getLocation());
    setHighlighted(false);
    if (!onWidget) {
        notify(TouchEventType::CANCELED);
        return;
    }
    notify(TouchEventType::ENDED);
    click();
}

void Widget::onTouchCancelled(Touch*, Event*)
{
    const RefPtr<Widget> keep(this);
    setHighlighted(false);
    notify(TouchEventType::CANCELED);
}

void Widget::notify(TouchEventType type)
{
    if (_touchCallback)
        _touchCallback(this, type);
}

void Widget::click()
{
    if (g_clickSoundsEnabled && !_clickSound.empty())
        AudioEngine::play(_clickSound);
    if (_clickCallback)
        _clickCallback(this);
}

} // namespace engine
