// Font files: any bytes open as a font or are refused; an opened font measures and renders
// glyphs of every kind of character without fault.

#include "../support/FuzzScratch.h"
#include "engine/text/FontFace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    const std::string path = fuzzsupport::writeScratch("font.ttf", data, size);
    const auto face = engine::FontFace::open(path, 16);
    if (!face)
        return 0;
    unsigned previous = 0;
    for (const char32_t c : {U'A', U'g', U' ', U'\u00e9', U'\u4e2d', U'\U0001F600'}) {
        const unsigned glyph = face->glyphIndex(c);
        (void)face->advance(glyph);
        (void)face->kerning(previous, glyph);
        engine::GlyphBitmap bitmap;
        (void)face->render(glyph, 0, bitmap);
        (void)face->render(glyph, 2, bitmap);
        previous = glyph;
    }
    return 0;
}
