#pragma once
// Lays text out in lines for a font face: UTF-8 decoding, line breaks, wrapping at a width
// (between words, and between any two East Asian characters), kerning and alignment.

#include "engine/text/FontFace.h"

#include <string>
#include <vector>

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// One glyph at its pen position: whole pixels from the block's left edge and down from its top
// edge to the glyph's baseline.
struct PlacedGlyph {
    unsigned glyph = 0;
    int penX = 0;
    int baseline = 0;
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    int lines = 0;
    // The box the lines were aligned in, in pixels.
    int width = 0, height = 0;
};

// Codepoints of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::u32string decodeUtf8(const std::string& text);

// maxWidth 0 wraps only at line breaks; a box of 0 x 0 takes the size of the text. Lines are
// aligned inside the box (the widest line's width when the box has none).
TextBlock layoutText(const FontFace& face, const std::u32string& text, int maxWidth, int boxHeight,
                     TextHAlignment hAlignment, TextVAlignment vAlignment);

} // namespace engine
