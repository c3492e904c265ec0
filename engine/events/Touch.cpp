#include "engine/events/Touch.h"

#include "engine/director/Director.h"

namespace engine {

namespace {
// The view's y runs down from the top of the design area; the scene's runs up from its bottom.
Vec2 viewToScene(Vec2 p)
{
    return Vec2(p.x, Director::getInstance()->getWinSize().height - p.y);
}
} // namespace

Vec2 Touch::getLocation() const { return viewToScene(_point); }
Vec2 Touch::getPreviousLocation() const { return viewToScene(_previousPoint); }
Vec2 Touch::getStartLocation() const { return viewToScene(_startPoint); }

void Touch::setTouchInfo(int id, Vec2 viewPoint)
{
    _id = id;
    _point = _previousPoint = _startPoint = viewPoint;
}

void Touch::moveTo(Vec2 viewPoint)
{
    _previousPoint = _point;
    _point = viewPoint;
}

} // namespace engine
