#pragma once
// A touch blocker over the whole screen: it takes every touch, so nothing beneath reacts, and
// reports where each one ended to a script handler; an optional black background dims the screen.

#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

class CFullScreenClickMask : public engine::Sprite {
public:
    // Constructed, initialised and autoreleased; null when init fails.
    static CFullScreenClickMask* create();
    CFullScreenClickMask() = default;
    ~CFullScreenClickMask() override;

    bool init() override;
    // Called with the touch's x and y (origin at the bottom-left) when a touch ends; 0 for none.
    void setClickFun(int handler);
    void setBgBlack();
    void setBgNormal();
    // The mask's and the background's opacity.
    void setOpacity(int opacity);
    void setTouchenabled(bool enabled);

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event);
    void ccTouchMoved(engine::Touch* touch, engine::Event* event);
    void ccTouchEnded(engine::Touch* touch, engine::Event* event);

    int getClickHandler() const { return clickHandler; }
    engine::LayerColor* getBackground() const { return background; }
    bool isTouchHandlingOn() const { return listener != nullptr; }

private:
    int clickHandler = 0;
    engine::LayerColor* background = nullptr;
    engine::EventListenerTouchOneByOne* listener = nullptr;
};
