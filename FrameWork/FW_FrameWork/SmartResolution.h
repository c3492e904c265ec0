#pragma once
// The design resolution (a fixed design width, the height following the screen's aspect) and the
// edges and centre of the visible area, in design units.

#include "engine/base/Geometry.h"

class SmartResolution {
public:
    static SmartResolution* sharedResolution();
    static void purgeResolution();

    // Scales the frame uniformly so that `width` design units fill its width (policy 1: no border).
    void setVirtualScreenWidth(float width);

    engine::Size getScreenSize() const { return _screenSize; }
    engine::Vec2 getCenter() const { return _center; }
    float getScale() const { return _scale; }
    float getTop() const { return _top; }
    float getRight() const { return _right; }
    float getBottom() const { return _bottom; }
    float getLeft() const { return _left; }
    // Design units to frame pixels, in 32-bit floats.
    float xy(float value) const { return value * _scale; }

private:
    engine::Size _screenSize;
    engine::Vec2 _center;
    float _scale = 1.0f;
    float _top = 0;
    float _right = 0;
    float _bottom = 0;
    float _left = 0;
};
