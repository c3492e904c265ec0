#pragma once
// Reads the frame entries of sprite-sheet property lists (formats 0, 1, 2 and 3).

#include "engine/base/Geometry.h"
#include "engine/resources/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

// One frame as a sheet describes it, in texture pixels.
struct SpriteSheetFrame {
    std::string name;
    Rect rect; // for a rotated frame the stored region has the size swapped
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
};

// Every frame of the sheet, or nothing (with the reason) when the sheet or any entry is malformed.
std::optional<std::vector<SpriteSheetFrame>> readSpriteSheetFrames(const ValueMap& sheet, std::string& error);

// The texture file the sheet names in its metadata, or empty.
std::string spriteSheetTextureName(const ValueMap& sheet);

// "{x,y}" and "{{x,y},{w,h}}" as sheets write points, sizes and rectangles.
std::optional<Vec2> pointFromString(const std::string& text);
std::optional<Size> sizeFromString(const std::string& text);
std::optional<Rect> rectFromString(const std::string& text);

} // namespace engine
