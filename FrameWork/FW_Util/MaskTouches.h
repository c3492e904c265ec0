#pragma once
// Touch handling of the masks: a swallowing one-by-one listener at the mask's scene-graph
// priority, switched on and off.

#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

#include <functional>

struct MaskTouchCallbacks {
    std::function<bool(engine::Touch*, engine::Event*)> began;
    std::function<void(engine::Touch*, engine::Event*)> moved;
    std::function<void(engine::Touch*, engine::Event*)> ended;
};

// Sets listener (retained) when it is null; nothing when it is already on.
void switchMaskTouchesOn(engine::EventListenerTouchOneByOne*& listener, engine::Node* mask,
                         MaskTouchCallbacks callbacks);
// Removes and releases the listener and sets it to null; nothing when it is off.
void switchMaskTouchesOff(engine::EventListenerTouchOneByOne*& listener);
