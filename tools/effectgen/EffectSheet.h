#pragma once
// Frame-animated effect sheets as the game reads them: one picture with the frames side by side
// and its property list naming the frames "<name>_000.png", "<name>_001.png", ... The demo's
// effect art and the effect tests' fixtures are both drawn with it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace effectgen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The colour of pixel (x, y) of frame `frame`, straight alpha, origin at the frame's top-left.
using FramePainter = std::function<Rgba(int frame, int x, int y)>;

struct Sheet {
    std::string name;
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    // RGBA rows of the whole picture, top row first.
    std::vector<uint8_t> pixels;
    int width() const { return frames * frameWidth; }
    int height() const { return frameHeight; }
};

// "se_00012_3": the art of one resource direction of one effect.
std::string effectName(int effectId, int resDir);

Sheet drawSheet(const std::string& name, int frames, int frameWidth, int frameHeight, const FramePainter& paint);

// The property list of the sheet, its texture named "<name>.png" beside it.
std::string sheetPlist(const Sheet& sheet);

// Writes "<name>.plist" and "<name>.png" into the folder; false when either cannot be written.
bool writeSheet(const std::string& folder, const Sheet& sheet);

} // namespace effectgen
