#pragma once
// What the effects need from the camera, the character render objects and the sprite's colour
// extensions, in one place: each is reached only through these few names.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {
class Sprite;
}

// Set when a one-shot animation has played to its end.
class EffectEndSignal : public engine::Ref {
public:
    static EffectEndSignal* create();
    void CallEnd() { m_ended = true; }
    bool IsEnded() const { return m_ended; }
    void Reset() { m_ended = false; }

private:
    EffectEndSignal() = default;
    bool m_ended = false;
};

namespace effectseam {

// A map point in screen coordinates (y growing downwards), through the camera.
engine::Vec2 mapToScreen(int x, int y);

// The sprite's hue, saturation and lightness adjustment; all 0 is none.
void setSpriteHSL(engine::Sprite* sprite, float h, float s, float l);
void clearSpriteHSL(engine::Sprite* sprite);
// The blending the sprite's texture asks for, as before any blend mode was set.
void restoreNormalBlend(engine::Sprite* sprite);

} // namespace effectseam
