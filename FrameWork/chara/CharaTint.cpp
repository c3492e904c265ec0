/*
 * Accepts additive and HSL tint requests and leaves the sprite untouched, whatever the values.
 */
#include "FrameWork/chara/CharaTint.h"

#include "engine/scene/Sprite.h"

namespace charatint {

void setAdditive(engine::Sprite*, float, float, float) {}
void clearAdditive(engine::Sprite*) {}
void setHSL(engine::Sprite*, float, float, float) {}
void clearHSL(engine::Sprite*) {}

} // namespace charatint
