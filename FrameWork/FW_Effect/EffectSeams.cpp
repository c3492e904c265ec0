/*
 * Small helpers shared by the effects: a flag object for the end of a one-shot animation, a
 * map-to-screen conversion, and the choice of a sprite's blending from its texture's alpha format.
 */
#include "FrameWork/FW_Effect/EffectSeams.h"

#include "engine/scene/Sprite.h"

EffectEndSignal* EffectEndSignal::create()
{
    auto* signal = new EffectEndSignal();
    signal->autorelease();
    return signal;
}

namespace effectseam {

// The view shows the map one to one until a camera moves it.
engine::Vec2 mapToScreen(int x, int y) { return engine::Vec2(float(x), float(y)); }

void setSpriteHSL(engine::Sprite*, float, float, float) {}
void clearSpriteHSL(engine::Sprite*) {}

void restoreNormalBlend(engine::Sprite* sprite)
{
    const engine::Texture2D* texture = sprite->getTexture();
    // A sprite without a texture counts as premultiplied and gets ALPHA_PREMULTIPLIED.
    const bool premultiplied = !texture || texture->hasPremultipliedAlpha();
    sprite->setBlendFunc(premultiplied ? engine::BlendFunc::ALPHA_PREMULTIPLIED
                                       : engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

} // namespace effectseam
