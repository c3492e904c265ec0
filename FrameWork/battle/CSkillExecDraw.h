#pragma once
// The translucent circles that show the skills' hit areas while debugging them.

#include <cstdint>

namespace skillexecdraw {

// A circle of that radius at a map point; its identifier, or -1.
int32_t startCircle(float x, float y, float radius);
void moveCircle(int32_t id, float x, float y, float radius);
// Ignores -1.
void endCircle(int32_t id);

} // namespace skillexecdraw
