#pragma once
// One finger (or the mouse) on the screen: where it is, where it was and where it started.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;

    int getId() const { return _id; }
    // Design units with the origin at the top-left corner, y downwards (as the view reports it).
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _previousPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    // Design units with the origin at the bottom-left corner, y upwards (scene coordinates).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }

    // A new touch at a view point; later moves keep the start.
    void setTouchInfo(int id, Vec2 viewPoint);
    void moveTo(Vec2 viewPoint);

private:
    int _id = 0;
    Vec2 _point, _previousPoint, _startPoint;
};

} // namespace engine
