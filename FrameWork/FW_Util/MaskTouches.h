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

// On: the listener calls the mask's ccTouchBegan, ccTouchMoved and ccTouchEnded.
template <typename Mask>
void switchMaskTouches(engine::EventListenerTouchOneByOne*& listener, Mask* mask, bool on)
{
    if (!on) {
        switchMaskTouchesOff(listener);
        return;
    }
    switchMaskTouchesOn(listener, mask,
                        {[mask](engine::Touch* t, engine::Event* e) { return mask->ccTouchBegan(t, e); },
                         [mask](engine::Touch* t, engine::Event* e) { mask->ccTouchMoved(t, e); },
                         [mask](engine::Touch* t, engine::Event* e) { mask->ccTouchEnded(t, e); }});
}
