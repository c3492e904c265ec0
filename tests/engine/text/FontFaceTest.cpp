// Fonts come with packs and updates: a font whose outlines scale far beyond their pixel size must
// not make the renderer allocate bitmaps of hundreds of megabytes.

#include "engine/base/Log.h"
#include "engine/text/FontFace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kCorpus = std::string(GC_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_font/";

} // namespace

TEST(FontFaceTest, GlyphsFarLargerThanTheirPixelSizeAreNotDrawn)
{
    // A damaged font (found by fuzzing) whose outlines scale to bitmaps of about 500 MB at 16 pixels.
    const auto face = engine::FontFace::open(kCorpus + "glyph-scaled-to-megabytes.ttf", 16);
    ASSERT_NE(face, nullptr);
    engine::LogCapture log;
    int refused = 0;
    for (const char32_t c : {U'A', U'g', U' ', U'\u00e9', U'\u4e2d', U'\U0001F600'}) {
        for (const int outline : {0, 2}) {
            engine::GlyphBitmap bitmap;
            if (!face->render(face->glyphIndex(c), outline, bitmap)) {
                ++refused;
                continue;
            }
            EXPECT_LE(bitmap.width, 8 * 16 + 2 * outline);
            EXPECT_LE(bitmap.height, 8 * 16 + 2 * outline);
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(log.contains("is far larger than 16 pixels: not drawn"));
}

TEST(FontFaceTest, OrdinaryGlyphsStillDrawAtEverySize)
{
    const auto face = engine::FontFace::open(kCorpus + "dejavu-subset.ttf", 16);
    ASSERT_NE(face, nullptr);
    for (const int pixels : {8, 16, 64}) {
        const auto sized = engine::FontFace::open(kCorpus + "dejavu-subset.ttf", pixels);
        ASSERT_NE(sized, nullptr);
        engine::GlyphBitmap bitmap;
        ASSERT_TRUE(sized->render(sized->glyphIndex(U'A'), 0, bitmap)) << pixels;
        EXPECT_GT(bitmap.width, pixels / 3) << pixels;
        ASSERT_TRUE(sized->render(sized->glyphIndex(U'g'), 2, bitmap)) << pixels;
    }
}
