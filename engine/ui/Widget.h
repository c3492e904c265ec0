#pragma once
// The base of the interface widgets: a node that takes touches through a one-by-one listener of
// its own (scene-graph priority, swallowing), with enabled, bright and highlighted states, touch
// and click callbacks, an optional click sound, and a virtual renderer: the node that draws the
// widget's picture, where recolouring programs go.

#include "engine/events/Event.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace engine {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    // The look the widget shows.
    enum class State { NORMAL, PRESSED, DISABLED };
    using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Widget* sender)>;

    static Widget* create();
    ~Widget() override;
    bool init() override;

    // A disabled widget ignores touches and is not bright (shows its disabled look).
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Not bright: the disabled look, whether or not touches are taken.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    // The pressed look, while a touch that began on the widget is on it.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    State getState() const;

    // Off (the default for the base): touches pass through to what lies beneath.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // On by default: a touch the widget takes reaches nothing beneath it.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }

    // Every step of a touch the widget took; ENDED only when it ends on the widget, else CANCELED.
    void addTouchEventListener(TouchCallback callback) { _touchCallback = std::move(callback); }
    // A touch that began and ended on the enabled widget.
    void addClickEventListener(ClickCallback callback) { _clickCallback = std::move(callback); }

    // Played on every click while click sounds are on; empty for none.
    void setClickSound(const std::string& file) { _clickSound = file; }
    const std::string& getClickSound() const { return _clickSound; }
    // The switch for the click sounds of every widget (on at start).
    static void setClickSoundsEnabled(bool enabled);
    static bool areClickSoundsEnabled();

    // The node drawing the widget's picture; the widget itself when it has none of its own.
    virtual Node* getVirtualRenderer() { return this; }
    // The point (scene coordinates) lies on the widget's content.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // The widget and every node above it are visible.
    bool isShownInScene() const;

    // What the listener calls; tests and other input paths may call them too.
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);

    void onEnter() override;
    void onExit() override;

protected:
    // Shows the picture of the state; called whenever the state may have changed.
    virtual void onStateChanged(State) {}

private:
    void listen(bool on);
    void notify(TouchEventType type);
    void click();

    bool _enabled = true;
    bool _bright = true;
    bool _highlighted = false;
    bool _touchEnabled = false;
    bool _swallowTouches = true;
    TouchCallback _touchCallback;
    ClickCallback _clickCallback;
    std::string _clickSound;
    EventListenerTouchOneByOne* _listener = nullptr;
};

} // namespace engine
