// effectgen: draws the demo game's frame-animated effects into a folder (the package's
// "assets/effect"), so the demo ships no outside art.
//
//   effectgen OUTPUT_FOLDER
//
// Effect 1, a spark burst, has one picture for every facing (se_00001_2); effect 2, an arrow
// slash, has the five facings that effects are drawn for (2, 3, 6, 8, 9; the others mirror
// them); effect 3, a looping aura, has one picture. Their registration points, frame rates and
// scales are in the demo's eff_info.json.

#include "tools/effectgen/EffectSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using effectgen::Rgba;

constexpr int kSide = 64;
constexpr float kCentre = kSide / 2.0f;

Rgba rgba(float r, float g, float b, float a)
{
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(r), byte(g), byte(b), byte(a)};
}

// A ring that grows and fades over the frames, hot white inside, orange outside.
Rgba spark(int frame, int x, int y, int frames)
{
    const float t = float(frame + 1) / float(frames);
    const float d = std::hypot(x + 0.5f - kCentre, y + 0.5f - kCentre);
    const float radius = 4 + 24 * t;
    const float ring = std::max(0.0f, 1 - std::abs(d - radius) / 4);
    const float core = std::max(0.0f, 1 - d / (10 * (1 - t) + 1));
    const float a = std::min(1.0f, ring + core) * (1.1f - t);
    return rgba(1, 0.6f + 0.4f * core, 0.2f + 0.8f * core, a);
}

// An arrow from the centre toward the facing (dx, dy in map directions, y down), growing over the
// frames; the head shows which way it points, so mirrored facings are easy to tell apart.
Rgba arrow(int frame, int x, int y, int frames, float dx, float dy)
{
    const float length = std::hypot(dx, dy);
    dx /= length;
    dy /= length;
    const float px = x + 0.5f - kCentre, py = y + 0.5f - kCentre;
    const float along = px * dx + py * dy;
    const float across = std::abs(-px * dy + py * dx);
    const float reach = 10 + 18 * float(frame + 1) / float(frames);
    const bool shaft = along >= 0 && along <= reach - 8 && across <= 2.5f;
    const bool head = along > reach - 8 && along <= reach && across <= (reach - along) * 0.9f;
    if (!shaft && !head)
        return {};
    return head ? rgba(1, 0.95f, 0.3f, 1) : rgba(0.3f, 0.8f, 1, 0.9f);
}

// A soft ellipse at the feet that pulses; loops seamlessly.
Rgba aura(int frame, int x, int y, int frames)
{
    const float phase = 0.5f + 0.5f * std::sin(float(frame) / float(frames) * 6.2831853f);
    const float ex = (x + 0.5f - 48) / 46, ey = (y + 0.5f - 36) / 12;
    const float d = std::sqrt(ex * ex + ey * ey);
    if (d > 1)
        return {};
    return rgba(0.3f, 1, 0.5f + 0.3f * phase, (1 - d) * (0.5f + 0.5f * phase));
}

std::vector<effectgen::Sheet> demoSheets()
{
    std::vector<effectgen::Sheet> sheets;
    constexpr int sparkFrames = 8;
    sheets.push_back(effectgen::drawSheet(effectgen::effectName(1, 2), sparkFrames, kSide, kSide,
                                          [](int f, int x, int y) { return spark(f, x, y, sparkFrames); }));
    struct Facing {
        int resDir;
        float dx, dy;
    };
    constexpr int arrowFrames = 6;
    for (const Facing facing : {Facing{2, 0, 1}, Facing{3, 1, 1}, Facing{6, 1, 0}, Facing{8, 0, -1}, Facing{9, 1, -1}})
        sheets.push_back(effectgen::drawSheet(effectgen::effectName(2, facing.resDir), arrowFrames, kSide, kSide,
                                              [facing](int f, int x, int y) {
                                                  return arrow(f, x, y, arrowFrames, facing.dx, facing.dy);
                                              }));
    constexpr int auraFrames = 10;
    sheets.push_back(effectgen::drawSheet(effectgen::effectName(3, 2), auraFrames, 96, 48,
                                          [](int f, int x, int y) { return aura(f, x, y, auraFrames); }));
    return sheets;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("Usage: effectgen OUTPUT_FOLDER\nDraws the demo's effect sheets (se_NNNNN_D.plist and .png) into the "
                   "folder.\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    for (const effectgen::Sheet& sheet : demoSheets()) {
        if (!effectgen::writeSheet(argv[1], sheet)) {
            std::fprintf(stderr, "effectgen: cannot write %s into %s\n", sheet.name.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
