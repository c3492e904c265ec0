#pragma once
// The two sprite looks a character's parts take on top of their colour: an additive colour (hit
// flashes) and a hue/saturation/lightness shift (recoloured parts). Both keep a crowd of tinted
// characters in the renderer's batches.

namespace engine {
class Sprite;
}

namespace charatint {

// Red, green and blue from 0 to 1 added where the picture covers.
void setAdditive(engine::Sprite* sprite, float r, float g, float b);
void clearAdditive(engine::Sprite* sprite);
void setHSL(engine::Sprite* sprite, float h, float s, float l);
void clearHSL(engine::Sprite* sprite);

} // namespace charatint
