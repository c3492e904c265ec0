/*
 * Shows no circles: every start returns -1, and the rest does nothing.
 */
#include "FrameWork/battle/CSkillExecDraw.h"

namespace skillexecdraw {

int32_t startCircle(float, float, float) { return -1; }

void moveCircle(int32_t, float, float, float) {}

void endCircle(int32_t) {}

} // namespace skillexecdraw
