#pragma once
// Turns the window's pointer input (frame pixels, top-left origin) into touch events for the
// director's event dispatcher.

#include "engine/base/Geometry.h"
#include "engine/events/Event.h"

#include <map>

namespace engine {

class TouchInput {
public:
    TouchInput() = default;
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    // A touch that begins while one with the same id is down is ignored; moves and ends of
    // unknown ids are too.
    void began(int id, Vec2 framePoint);
    void moved(int id, Vec2 framePoint);
    void ended(int id, Vec2 framePoint);
    // Ends every touch that is down as cancelled (the window lost focus, the program paused).
    void cancelAll();

    size_t activeTouchCount() const { return _touches.size(); }

private:
    void dispatch(EventTouch::EventCode code, Touch* touch);

    std::map<int, Touch*> _touches;
};

} // namespace engine
