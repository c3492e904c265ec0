#pragma once
// One font file opened with FreeType at one pixel size: vertical metrics, glyph advances and
// kerning, and coverage bitmaps of glyphs, plain or grown by an outline.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A glyph's coverage (0 to 255, rows top-down) and where it sits from the pen on the baseline.
struct GlyphBitmap {
    int width = 0, height = 0;
    // From the pen to the bitmap's left edge, and from the baseline up to its top edge.
    int left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    // Null, with a log line, when the file cannot be read or holds no font.
    static std::unique_ptr<FontFace> open(const std::string& fullPath, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int getPixelSize() const { return _pixelSize; }
    // Whole pixels: above the baseline, below it (positive), and from baseline to baseline.
    int getAscender() const { return _ascender; }
    int getDescender() const { return _descender; }
    int getLineHeight() const { return _lineHeight; }

    // 0 for a character the font lacks (it draws the font's missing-glyph box).
    unsigned glyphIndex(char32_t codepoint) const;
    // In 1/64 pixel.
    long advance(unsigned glyph) const;
    long kerning(unsigned left, unsigned right) const;
    // False when FreeType cannot render it; an outline of 0 pixels is the plain glyph.
    bool render(unsigned glyph, int outline, GlyphBitmap& bitmap) const;

private:
    struct Handles;
    FontFace() = default;

    std::unique_ptr<Handles> _handles;
    int _pixelSize = 0;
    int _ascender = 0, _descender = 0, _lineHeight = 0;
};

} // namespace engine
