#pragma once
// The sprite the map shows while its picture breaks: built from the picture's texture, broken at
// a point, then falling away. Until the shattering mesh is part of the build it shows the picture
// whole and only walks through the states, so the map's break sequence runs as it will.

#include "engine/scene/Sprite.h"

class MapBreakSprite : public engine::Sprite {
public:
    enum State { kWhole = 0, kBroken = 1, kFalling = 2 };

    static MapBreakSprite* create(engine::Texture2D* texture);

    int getState() const { return m_state; }
    // Breaks the picture at a point of the sprite (pixels, y upwards).
    void doBreak(const engine::Vec2& point);
    // Lets the broken pieces fall.
    void doFalloff(float delay, float duration);

private:
    int m_state = kWhole;
};
