/*
 * Derives the design size from a requested width and the real frame, applies it to the view, then
 * caches the visible area's measurements for the getters. Those hold their defaults until
 * setVirtualScreenWidth succeeds.
 */
#include "FrameWork/FW_FrameWork/SmartResolution.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace {
SmartResolution* g_resolution = nullptr;
}

SmartResolution* SmartResolution::sharedResolution()
{
    if (!g_resolution)
        g_resolution = new SmartResolution();
    return g_resolution;
}

void SmartResolution::purgeResolution()
{
    // Pointers obtained earlier dangle after this; the next sharedResolution() call starts again
    // from default values.
    delete g_resolution;
    g_resolution = nullptr;
}

void SmartResolution::setVirtualScreenWidth(float width)
{
    auto* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    if (!view || width <= 0)
        return;
    const engine::Size frame = view->getFrameSize();
    _scale = frame.width / width;
    // A 1920 by 1080 frame with width 960 gives scale 2 and a design height of 540.
    _screenSize = engine::Size(width, frame.height / _scale);
    view->setDesignResolutionSize(_screenSize.width, _screenSize.height, engine::ResolutionPolicy::NO_BORDER);
    engine::log("Virtual width: %0.2f, Virtual height: %0.2f, scale: %0.2f", _screenSize.width, _screenSize.height,
                _scale);

    // Read after the design size is set, since the visible area is expressed in the new units.
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    _center = engine::Vec2(origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f);
    _left = origin.x;
    _bottom = origin.y;
    _right = visible.width - 1;
    _top = visible.height - 1;
    engine::log("center x: %0.2f, center y: %0.2f", _center.x, _center.y);
    engine::log("top: %0.2f, right: %0.2f, bottom: %0.2f, left: %0.2f", _top, _right, _bottom, _left);
}
