/*
 * Keeps one Touch per pointer id from press to release and sends a one-touch event for each
 * accepted change. The map owns the reference that new gives; ended and cancelAll release it after
 * their dispatch.
 */
#include "engine/events/TouchInput.h"

#include "engine/director/Director.h"
#include "engine/platform/GLView.h"

namespace engine {

namespace {
Vec2 toView(Vec2 framePoint)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    // Without a view the point passes through unconverted.
    return view ? view->frameToDesign(framePoint) : framePoint;
}
} // namespace

TouchInput::~TouchInput()
{
    for (auto& [id, touch] : _touches)
        touch->release();
}

void TouchInput::dispatch(EventTouch::EventCode code, Touch* touch)
{
    EventTouch event(code, {touch});
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void TouchInput::began(int id, Vec2 framePoint)
{
    if (_touches.count(id))
        return;
    auto* touch = new Touch();
    touch->setTouchInfo(id, toView(framePoint));
    _touches[id] = touch;
    dispatch(EventTouch::EventCode::BEGAN, touch);
}

void TouchInput::moved(int id, Vec2 framePoint)
{
    auto it = _touches.find(id);
    if (it == _touches.end())
        return;
    it->second->moveTo(toView(framePoint));
    dispatch(EventTouch::EventCode::MOVED, it->second);
}

void TouchInput::ended(int id, Vec2 framePoint)
{
    auto it = _touches.find(id);
    if (it == _touches.end())
        return;
    Touch* touch = it->second;
    // Out of the map before the dispatch, so a listener that calls back in finds the id free.
    _touches.erase(it);
    touch->moveTo(toView(framePoint));
    dispatch(EventTouch::EventCode::ENDED, touch);
    touch->release();
}

void TouchInput::cancelAll()
{
    // The map is emptied first, so listeners that begin or end touches cannot disturb this loop.
    auto touches = std::move(_touches);
    _touches.clear();
    for (auto& [id, touch] : touches) {
        dispatch(EventTouch::EventCode::CANCELLED, touch);
        touch->release();
    }
}

} // namespace engine
