/*
 * Checks UTF-8 decoding against a table of valid and broken byte sequences, then compares text
 * layouts made by one reused TextLayouter with those of a one-off layoutText call. The layout test
 * holds no positions of its own: the one-off result, built from the same text decoded first, is
 * the measure. It needs a font file that FontAtlasCache can name.
 */
#include "engine/text/FontAtlasCache.h"
#include "engine/text/TextLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(TextLayout, Utf8DecodesCharactersAndReplacesBrokenSequences)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // In the broken cases one U+FFFD stands for each byte: the overlong forms C0 AF and E0 80 AF
    // give five, and F4 90 80 80, which would lie beyond U+10FFFF, gives four. The literal "a\x80"
    // "b" is split because the hex escape would otherwise swallow the b.
    const Case cases[] = {
        {"ascii", "Ab1", U"Ab1"},
        {"two to four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"\u00E9\u4E2D\U0001F600"},
        {"lone continuation", "a\x80" "b", U"a\uFFFD" "b"},
        {"cut short at the end", "a\xE4\xB8", U"a\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past the last character", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::decodeUtf8(c.bytes), c.expected);
    }
}

namespace {

std::unique_ptr<engine::FontFace> packagedFace(int pixelSize)
{
    const std::string path = engine::FontAtlasCache::getInstance().fontFileFor("");
    return path.empty() ? nullptr : engine::FontFace::open(path, pixelSize);
}

void expectSameBlock(const engine::TextBlock& actual, const engine::TextBlock& expected)
{
    EXPECT_EQ(actual.lines, expected.lines);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    // The loop indexes both lists by the size of the first, so unequal sizes must end the helper
    // here.
    ASSERT_EQ(actual.glyphs.size(), expected.glyphs.size());
    for (size_t i = 0; i < actual.glyphs.size(); ++i) {
        EXPECT_EQ(actual.glyphs[i].glyph, expected.glyphs[i].glyph) << i;
        EXPECT_EQ(actual.glyphs[i].penX, expected.glyphs[i].penX) << i;
        EXPECT_EQ(actual.glyphs[i].baseline, expected.glyphs[i].baseline) << i;
    }
}

} // namespace

// One layouter keeps its buffers from text to text: nothing of a longer, wrapped or multi-line
// text may be left in the layout of the next one.
TEST(TextLayout, AReusedLayouterLaysEveryTextOutAsAFreshLayoutDoes)
{
    const auto face = packagedFace(20);
    ASSERT_NE(face, nullptr);
    struct Case {
        const char* text;
        int maxWidth, boxHeight;
        engine::TextHAlignment h;
        engine::TextVAlignment v;
    };
    using H = engine::TextHAlignment;
    using V = engine::TextVAlignment;
    // The order matters: short and empty texts follow wrapped or multi-line ones, so leftover
    // glyphs or lines would show. "frame 9" and "frame 10" differ only at the end, as a changing
    // counter does.
    const Case cases[] = {
        {"a long first line of words that wraps at the width", 120, 0, H::LEFT, V::TOP},
        {"short", 0, 0, H::LEFT, V::TOP},
        {"two\r\nlines  \n\nand an empty one", 0, 80, H::CENTER, V::CENTER},
        {"", 0, 0, H::LEFT, V::TOP},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87 mixed AVAVA", 50, 0, H::RIGHT, V::BOTTOM},
        {"frame 9", 0, 0, H::LEFT, V::TOP},
        {"frame 10", 0, 0, H::LEFT, V::TOP},
    };
    engine::TextLayouter layouter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const engine::TextBlock& reused = layouter.layoutUtf8(*face, c.text, c.maxWidth, c.boxHeight, c.h, c.v);
        expectSameBlock(reused, engine::layoutText(*face, engine::decodeUtf8(c.text), c.maxWidth, c.boxHeight, c.h, c.v));
    }
}
