/*
 * Draws the parts of a character as sprite sheets, one row of frames for a part, action and
 * direction. For each frame writeSheet turns the action into a pose, the pose into a function that
 * colours a point, and samples that function into the frame's column. The parts are separate
 * pictures but derive their positions from the same pose and foot point, so they line up when laid
 * over each other. The ground shadow is drawn on its own.
 */
#include "tools/chargen/CharaArt.h"

#include "engine/renderer/FrameCapture.h"
#include "tools/effectgen/EffectSheet.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace chargen {

namespace {

constexpr float kPi = 3.14159265f;

// The zero defaults make an empty RGBA fully transparent, which the shaders return for points
// outside the figure. Colours are not multiplied by alpha.
struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

// Where the figure faces in one drawn direction: how far the face turns to the right (0 front,
// 1 profile) and whether the back is seen.
struct Facing {
    float turn;
    bool back;
};

Facing facingOf(int dir)
{
    switch (dir) {
    case 3: return {0.5f, false};
    case 6: return {1.0f, false};
    case 8: return {0.0f, true};
    case 9: return {0.6f, true};
    // Of the drawn directions, 2 lands here: the plain front view.
    default: return {0.0f, false};
    }
}

// The pose of one frame: offsets of the whole figure, the leg swing, the weapon angle and
// whether the figure lies on the ground.
struct Pose {
    // Bob, lean and swing are in pixels. The weapon angle is in radians from straight up, positive
    // towards the picture's right. An action that poseOf does not know keeps these values.
    float bob = 0, lean = 0, swing = 0, weaponAngle = -0.3f;
    bool lying = false;
};

Pose poseOf(const std::string& action, int frame, int frames)
{
    // t stays below 1, so a looping action does not show its first pose twice: six frames give 0,
    // 1/6 and so on up to 5/6.
    const float t = frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames) : 0;
    Pose pose;
    if (action == "stand" || action == "wstand") {
        // With four frames the offsets are 0, 1.5, 0 and -1.5 pixels.
        pose.bob = std::sin(t * 2 * kPi) * 1.5f;
    } else if (action == "run" || action == "wrun" || action == "walk") {
        pose.swing = std::sin(t * 2 * kPi) * 7;
        // y points down, so the negative value lifts the figure, and the absolute value lifts it
        // twice a cycle, once for each half of the swing.
        pose.bob = std::abs(std::sin(t * 2 * kPi)) * -3;
    } else if (action == "attack" || action.rfind("skill", 0) == 0) {
        // With five frames t ends at 0.8, so the blade turns from -1.1 to 0.82 radians.
        pose.weaponAngle = -1.1f + 2.4f * t;
        pose.lean = 3 * t;
    } else if (action == "hit" || action == "hit2") {
        // The added 0.5 makes the first frame lean already. Three frames give about -2.4, -5 and
        // -2.6 pixels.
        pose.lean = -5 * std::sin(t * kPi + 0.5f);
    } else if (action == "dead") {
        // The last frame lies down whatever the count. With four frames t is 0, 0.25, 0.5 and
        // 0.75, so just the last one does, as 0.5 is not above the limit.
        pose.lying = frame == frames - 1 || t > 0.5f;
        pose.lean = -10 * t;
    }
    return pose;
}

float ellipse(float x, float y, float cx, float cy, float rx, float ry)
{
    // The result is the squared distance scaled by the radii: below 1 inside, 1 on the edge, above
    // 1 outside. The radii must not be 0.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy;
}

// Distance from (x, y) to the segment a-b.
float segment(float x, float y, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay;
    // Clamping keeps the nearest point between the two ends. The ends must differ, or this divides
    // by zero; the legs and the blade below always have length.
    const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

using Shader = std::function<RGBA(float x, float y)>;

struct Palette {
    RGBA cloth, skin, legs, hair, eyes;
};

Palette paletteOf(const PartSheet& s)
{
    // The monster's hair colour stays empty, so a hair sheet for it would come out transparent.
    // Any other resType gets the human colours.
    if (s.resType == "monster")
        return {{0.3f, 0.7f, 0.25f, 1}, {0.35f, 0.8f, 0.3f, 1}, {0.2f, 0.45f, 0.15f, 1}, {}, {0.9f, 0.1f, 0.1f, 1}};
    return {{0.2f, 0.4f, 0.9f, 1}, {0.95f, 0.8f, 0.65f, 1}, {0.25f, 0.2f, 0.3f, 1}, {0.55f, 0.3f, 0.1f, 1},
            {0.1f, 0.1f, 0.15f, 1}};
}

// One part of the figure in one frame, in frame pixels (y downwards).
Shader partShader(const PartSheet& s, const Pose& pose)
{
    const Facing facing = facingOf(s.dir);
    const Palette colours = paletteOf(s);
    // Lean shifts the figure sideways and bob moves head and torso, while the feet stay at the
    // reference height. With a bob of 0 the feet are at 112, the head at 50 and the torso at 78.
    const float cx = kSpotX + pose.lean, feet = kSpotY;
    const float headY = feet - 62 + pose.bob, torsoY = feet - 34 + pose.bob;
    if (s.part == "body" && pose.lying)
        return [=](float x, float y) -> RGBA {
            if (ellipse(x, y, cx, feet - 8, 30, 8) <= 1)
                return colours.cloth;
            if (ellipse(x, y, cx - 36, feet - 10, 10, 9) <= 1)
                return colours.skin;
            return {};
        };
    if (s.part == "body")
        return [=](float x, float y) -> RGBA {
            // Shapes are tested from front to back and the first hit wins, so the head covers the
            // torso and the torso covers the tops of the legs.
            if (ellipse(x, y, cx, headY, 12, 12) <= 1) {
                // Facing front, the eyes are at cx - 5 and cx + 5. At a turn of 0.5 they move to
                // cx and cx + 8.5. In profile one eye remains, at cx + 5.
                const float eyeX = cx + facing.turn * 7;
                const bool eye = !facing.back && std::abs(y - headY) < 2.5f &&
                                 (std::abs(x - (eyeX - 5 + 3 * facing.turn)) < 2 ||
                                  (facing.turn < 0.9f && std::abs(x - (eyeX + 5)) < 2));
                return eye ? colours.eyes : colours.skin;
            }
            if (ellipse(x, y, cx, torsoY, 14, 18) <= 1)
                return colours.cloth;
            for (const float side : {-1.0f, 1.0f}) {
                // The swing spreads or closes both feet evenly: 6 puts them 9 pixels from the
                // centre line, -6 puts them 3 pixels from it.
                const float legX = cx + side * 6 + side * pose.swing * 0.5f;
                if (segment(x, y, cx + side * 6, torsoY + 12, legX, feet) < 4)
                    return colours.legs;
            }
            return {};
        };
    if (s.part == "hair")
        return [=](float x, float y) -> RGBA {
            // From behind the cap covers the whole head. Otherwise it stops 4 pixels above the
            // head's centre to leave the face free.
            const bool cap = ellipse(x, y, cx, headY - 1, 13, 13) <= 1 && (facing.back || y < headY - 4);
            return cap ? colours.hair : RGBA{};
        };
    if (s.part == "weapon")
        return [=](float x, float y) -> RGBA {
            // Held in the figure's right hand (the picture's right), blade up, swung when attacking.
            const float hx = cx + 17, hy = torsoY + 2;
            // Minus the cosine, because y points down: angle 0 puts the tip 40 pixels straight
            // above the hand.
            const float tipX = hx + std::sin(pose.weaponAngle) * 40, tipY = hy - std::cos(pose.weaponAngle) * 40;
            if (segment(x, y, hx, hy, tipX, tipY) < 2.5f)
                return {0.85f, 0.85f, 0.92f, 1};
            if (std::hypot(x - hx, y - hy) < 4)
                return {0.7f, 0.1f, 0.1f, 1};
            return {};
        };
    // Any part name not handled above is drawn as wings, slightly see-through.
    return [=](float x, float y) -> RGBA {
        for (const float side : {-1.0f, 1.0f})
            if (ellipse(x, y, cx + side * 22, torsoY - 10, 12, 22) <= 1)
                return {0.6f, 0.85f, 1.0f, 0.8f};
        return {};
    };
}

// Renders into the sheet at column `frame` with 2 x 2 samples a pixel, colours not premultiplied.
void renderFrame(std::vector<uint8_t>& pixels, int sheetWidth, int frame, const Shader& shade)
{
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            RGBA sum;
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    const RGBA c = shade(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 2,
                                         static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 2);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            // Rows are as long as the whole sheet, so a frame touches just its own column: frame 2
            // starts at x = 256.
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(sheetWidth) +
                                  static_cast<size_t>(frame * kFrameWidth + x)) * 4];
            const auto channel = [&](float premultiplied) {
                // Dividing by the summed alpha keeps edge colours pure: one opaque sample of four
                // gives its full colour with alpha 64.
                const float v = sum.a > 0 ? premultiplied / sum.a : 0.0f;
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            p[0] = channel(sum.r);
            p[1] = channel(sum.g);
            p[2] = channel(sum.b);
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(sum.a / 4, 0.0f, 1.0f) * 255));
        }
}

} // namespace

std::string PartSheet::name() const
{
    // For example player_1000_body_5_stand_2. The sheet carries this name, so a change here
    // changes what the files are called.
    return resType + "_" + std::to_string(code) + "_" + part + "_" + std::to_string(id) + "_" + action + "_" +
           std::to_string(dir);
}

// The name groups match those in poseOf, which spreads its motion over this count. Standing, dying
// and unknown actions get 4 frames.
int frameCount(const std::string& action)
{
    if (action == "run" || action == "wrun" || action == "walk")
        return 6;
    if (action == "attack" || action.rfind("skill", 0) == 0)
        return 5;
    if (action == "hit" || action == "hit2")
        return 3;
    return 4;
}

bool writeSheet(const std::filesystem::path& folder, const PartSheet& sheet, std::string& error)
{
    effectgen::Sheet out;
    out.name = sheet.name();
    out.frames = frameCount(sheet.action);
    out.frameWidth = kFrameWidth;
    out.frameHeight = kFrameHeight;
    // Must be sized before drawing, because renderFrame writes by index and does not grow the
    // buffer.
    out.pixels.assign(static_cast<size_t>(out.width()) * kFrameHeight * 4, 0);
    for (int f = 0; f < out.frames; ++f)
        renderFrame(out.pixels, out.width(), f, partShader(sheet, poseOf(sheet.action, f, out.frames)));
    if (!effectgen::writeSheet(folder.string(), out)) {
        error = "cannot write " + (folder / out.name).string() + ".plist or .png";
        return false;
    }
    return true;
}

std::vector<PartSheet> demoSheets(const std::vector<std::string>& actions)
{
    struct Part {
        const char* resType;
        unsigned long code;
        const char* part;
        unsigned long id;
    };
    const Part parts[] = {{"player", 1000, "body", 5}, {"player", 1000, "weapon", 5}, {"player", 1000, "hair", 5},
                          {"player", 1000, "wing", 1}, {"monster", 1200, "body", 1}};
    std::vector<PartSheet> sheets;
    // Five parts times five directions gives 25 sheets an action, so seven actions make 175.
    for (const Part& p : parts)
        for (const std::string& action : actions)
            for (int dir : kDrawnDirs)
                sheets.push_back({p.resType, p.code, p.part, p.id, action, dir});
    return sheets;
}

bool writeShadow(const std::filesystem::path& file, std::string& error)
{
    constexpr int w = 64, h = 24;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = ellipse(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, w / 2.0f, h / 2.0f,
                                    w / 2.0f, h / 2.0f);
            // Just the alpha byte is set, so the shadow is black. It fades from 110 at the centre
            // to 0 at the ellipse's edge, and the clamp keeps the corners at 0.
            pixels[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(std::clamp(1 - d, 0.0f, 1.0f) * 110));
        }
    if (!engine::FrameCapture::writePNG(file.string(), pixels, w, h)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace chargen
