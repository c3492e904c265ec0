#pragma once
// A display layer; once bound to the application it hands its touches (all at once) to it.

#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchAllAtOnce;
}

class CTouchLayer : public engine::Layer {
public:
    static CTouchLayer* create();
    // Starts with touch input off.
    bool init() override;
    // Turns multi-touch input on and forwards every touch event to the application.
    void BindAppBase();
    bool isTouchEnabled() const { return _touchListener != nullptr; }

private:
    engine::EventListenerTouchAllAtOnce* _touchListener = nullptr;
};
