#pragma once
// What several benchmarks stage the same way: art packed under the packs' names, the server's
// movement messages, and a skill whose area never ends.

#include "FrameWork/battle/CSkillData.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CAssetsPackSetWriter;

namespace benchstage {

std::string readFile(const std::filesystem::path& path);

// The demo characters' part sheets of these actions, drawn by chargen into artFolder and packed
// under "#chara/".
void packCharaSheets(CAssetsPackSetWriter& writer, const std::filesystem::path& artFolder,
                     const std::vector<std::string>& actions);

// One effect sheet of 8 frames of 32 x 32 pixels (a colour ramp with this alpha), drawn by
// effectgen for resource resId and packed under "#effect/".
void packEffectSheet(CAssetsPackSetWriter& writer, int resId, uint8_t alpha = 255);

// Movement-sized server messages back to back: an id, two coordinates and a name each.
std::string movementMessages(int count, uint16_t protocol);

// A skill of one area that never ends: it circles its caster (radius orbitRadius, at
// degreesPerSecond) and checks for hits in a single endless wave.
CSkillData orbitingSkill(int skillId, int areaRadius, int orbitRadius, int degreesPerSecond);

// A script function that counts its calls in the global g_hits; its handle.
int retainHitCounter();

} // namespace benchstage
