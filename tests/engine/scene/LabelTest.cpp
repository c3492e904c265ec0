/*
 * Renders labels and measures the lit pixels, and checks layout results such as content size, line
 * count and font file. Drawing tests place a label with a known lower-left corner, step a frame
 * and scan the design area for a colour, so that glyph positions are tested without fixed pixel
 * images. Layout tests read the label straight after a change, with no frame needed. Sizes are
 * mostly compared with other measured labels or loose bounds, because exact glyph shapes depend on
 * the font.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/text/FontAtlasCache.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using engine::Color4B;
using engine::Label;
using engine::Rect;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

namespace {

// The smallest design-space rectangle holding every pixel that passes the test; empty when none.
struct Ink {
    int count = 0;
    // The minimums start above and the maximums below any scanned pixel, so the first hit sets all
    // four. With no hit they keep these values and the middles mean nothing, so check count first.
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    float midX() const { return (minX + maxX) / 2.0f; }
    float midY() const { return (minY + maxY) / 2.0f; }
};

class LabelTest : public testsupport::GLTest {
protected:
    // Samples the centres of the 200 x 150 design pixels one by one and keeps the bounds as whole
    // pixel indices. It sees the last rendered frame, so call it after stepFrame().
    Ink inkWhere(const std::function<bool(const Color4B&)>& test)
    {
        Ink ink;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (test(pixelAtDesign(float(x) + 0.5f, float(y) + 0.5f))) {
                    ++ink.count;
                    ink.minX = std::min(ink.minX, x);
                    ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y);
                    ink.maxY = std::max(ink.maxY, y);
                }
        return ink;
    }
    // Red at any strength, the dim edges of glyphs included.
    static bool reddish(const Color4B& c) { return c.r > 64 && c.g < 48 && c.b < 48; }
    // Cannot overlap with reddish, which needs blue below 48. Pixels where red and blue blend may
    // count as neither, which keeps the text and border bounds apart.
    static bool bluish(const Color4B& c) { return c.b > 96 && c.r < 48 && c.g < 48; }
    static bool lit(const Color4B& c) { return c.r > 64 || c.g > 64 || c.b > 64; }

    // A label with its lower-left corner at (x, y).
    Label* addLabel(const std::string& text, float size, float x, float y, Size box = Size::ZERO,
                    TextHAlignment h = TextHAlignment::LEFT, TextVAlignment v = TextVAlignment::TOP)
    {
        Label* label = Label::createWithSystemFont(text, "", size, box, h, v);
        // With the anchor in the corner, the content spans from (x, y) to (x, y) plus its size,
        // which lets the tests state bounds directly.
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(x, y);
        scene()->addChild(label);
        return label;
    }
};

} // namespace

TEST_F(LabelTest, TextIsDrawnInsideTheLabelsContentAndNowhereElse)
{
    Label* label = addLabel("HI", 40, 30, 50);
    label->setTextColor(Color4B{255, 0, 0, 255});
    stepFrame();

    const Size size = label->getContentSize();
    ASSERT_GT(size.width, 30);
    ASSERT_GT(size.height, 30);
    const Ink ink = inkWhere(reddish);
    EXPECT_GT(ink.count, 200);
    EXPECT_GE(ink.minX, 30);
    EXPECT_LE(ink.maxX, 30 + int(size.width));
    EXPECT_GE(ink.minY, 50);
    EXPECT_LE(ink.maxY, 50 + int(size.height));
    // A reddish pixel is also lit, so equal counts mean that no lit pixel has another colour.
    EXPECT_EQ(inkWhere(lit).count, ink.count) << "no other colour drawn";
    // Capitals stand on the baseline, above the descender space at the bottom of the line.
    EXPECT_GT(ink.minY, 50 + 3);
}

// Item names and dialogue are Chinese: the fonts the game names (which no desktop ships) must
// come out as the packaged font's glyphs, not as missing-glyph boxes.
TEST_F(LabelTest, ChineseTextIsDrawnInTheFontsTheGameNames)
{
    for (const char* font : {"", "Arial", "Microsoft YaHei", "SimHei"}) {
        SCOPED_TRACE(font);
        Label* label = Label::createWithSystemFont("屠龙宝刀", font, 32);
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(20, 40);
        label->setTextColor(Color4B{255, 0, 0, 255});
        scene()->addChild(label);
        stepFrame();
        // Looks up the atlas by the file the label settled on, not by the requested name, so the
        // glyph check applies to the font that is really drawn.
        const engine::FontFace& face =
            engine::FontAtlasCache::getInstance().getFontAtlas(label->getFontFile(), 32)->getFace();
        // Glyph index 0 is a font's missing-glyph entry. The ink count alone would not catch it,
        // because missing-glyph boxes leave ink too.
        for (char32_t c : {U'屠', U'龙', U'宝', U'刀', U'A'})
            EXPECT_NE(face.glyphIndex(c), 0u) << "no glyph for U+" << std::hex << unsigned(c);
        // Four wide characters of many strokes each.
        EXPECT_GT(label->getContentSize().width, 4 * 24);
        EXPECT_GT(inkWhere(reddish).count, 400);
        // Removed so that the next font's ink is not counted together with this one's.
        label->removeFromParent();
    }
}

TEST_F(LabelTest, LinesAlignInsideTheBox)
{
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        // Expected middle of the ink. The box spans x 40 to 160 and y 25 to 125, so a centred
        // letter sits at (100, 75), and a top-aligned one at about 125 - 15 = 110, half a line of
        // size 30 below the edge. The tolerances of 6 and 12 absorb the font's own spacing.
        float inkMidX, inkMidY;
    };
    // A 120 x 100 box at (40, 25) holding one narrow letter.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 45, 110},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 100, 75},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 155, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.h));
        Label* label = addLabel("l", 30, 40, 25, Size(120, 100), c.h, c.v);
        stepFrame();
        const Ink ink = inkWhere(lit);
        ASSERT_GT(ink.count, 20);
        EXPECT_NEAR(ink.midX(), c.inkMidX, 6);
        EXPECT_NEAR(ink.midY(), c.inkMidY, 12);
        // The content size stays the box and does not shrink to the letter.
        EXPECT_EQ(label->getContentSize(), Size(120, 100));
        label->removeFromParent();
    }
}

TEST_F(LabelTest, ABoxWidthWrapsLinesBetweenWordsAndEastAsianCharacters)
{
    // Supplies the line height and the width of a wide letter, so the cases below scale with the
    // font in use.
    Label* probe = Label::createWithSystemFont("M", "", 20);
    const float lineHeight = probe->getContentSize().height;
    const float em = probe->getContentSize().width;
    struct Case {
        const char* text;
        // Zero means no wrapping; only newlines then break the text.
        float width;
        int lines;
    };
    // At 3 ems plus 1 unit of slack, three Ms fit on a line, so twelve make 4 lines. A newline at
    // the end opens an empty line that counts, so "trailing" has 2.
    const Case cases[] = {
        {"one two three", 0, 1},
        {"one two three", em * 4, 3},
        {"one\ntwo three", 0, 2},
        {"trailing\n", 0, 2},
        // A word wider than the box is cut where it overflows.
        {"MMMMMMMMMMMM", em * 3 + 1, 4},
        // Six East Asian characters, two to a line.
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE6\xB5\x8B\xE8\xAF\x95", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = Label::createWithSystemFont(c.text, "", 20, Size(c.width, 0));
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        EXPECT_FLOAT_EQ(label->getContentSize().height, lineHeight * float(c.lines));
        // With a box width, the content takes that width however short its lines are; without one,
        // the width depends on the text and is not checked.
        if (c.width > 0) {
            EXPECT_FLOAT_EQ(label->getContentSize().width, c.width);
        }
    }
    // Index 5 is the East Asian case, so inserting a case before it breaks this. A width of 2.5
    // characters holds two, and 6 / 2 gives 3 lines.
    Label* wide = Label::createWithSystemFont(cases[5].text, "", 20);
    const float perCharacter = wide->getContentSize().width / 6;
    wide->setDimensions(perCharacter * 2.5f, 0);
    EXPECT_EQ(wide->getStringNumLines(), 3);
}

TEST_F(LabelTest, ChangingTheTextOrTheFontLaysItOutAgain)
{
    Label* label = Label::createWithSystemFont("a", "", 20);
    const Size one = label->getContentSize();
    label->setString("aaaa");
    // Four equal letters are about four times as wide; the 2 units allow for rounding of glyph
    // positions.
    EXPECT_NEAR(label->getContentSize().width, one.width * 4, 2);
    EXPECT_FLOAT_EQ(label->getContentSize().height, one.height);
    label->setSystemFontSize(40);
    EXPECT_NEAR(label->getContentSize().height, one.height * 2, 2);
    // Empty text has no lines at all, unlike an empty line after a newline, so the height is zero
    // too.
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getStringNumLines(), 0);

    // And the drawing follows: a longer text covers more of the screen.
    Label* shown = addLabel("i", 30, 10, 60);
    stepFrame();
    const int narrow = inkWhere(lit).count;
    shown->setString("iiii");
    stepFrame();
    // Four letters should light about four times the pixels; a factor of 3 leaves room for edge
    // pixels that shade differently.
    EXPECT_GT(inkWhere(lit).count, narrow * 3);
}

TEST_F(LabelTest, AnUnknownFontFallsBackToThePackagedFontWithOneLogLine)
{
    engine::LogCapture logs;
    const std::string fallback = Label::createWithSystemFont("x", "", 20)->getFontFile();
    ASSERT_FALSE(fallback.empty());
    // An empty font name asks for the packaged font outright, so it is no fallback and logs
    // nothing.
    EXPECT_EQ(logs.lines().size(), 0u);

    Label* arial = Label::createWithSystemFont("x", "Arial", 20);
    // Asks for the same unknown name again with another size and then another text; neither may
    // repeat the log line.
    Label::createWithSystemFont("y", "Arial", 30)->setString("z");
    Label::createWithSystemFont("D12", "Heiti SC", 20);
    EXPECT_EQ(arial->getFontFile(), fallback);
    EXPECT_EQ(logs.count("\"Arial\""), 1u);
    EXPECT_EQ(logs.count("\"Heiti SC\""), 1u);
    // One line for each of the two unknown names and nothing more.
    EXPECT_EQ(logs.lines().size(), 2u);
    EXPECT_GT(arial->getContentSize().width, 0);
}

TEST_F(LabelTest, AFontNameFindsTheGamesOwnFontFileThroughTheFileUtilities)
{
    testsupport::TempDir folder;
    const auto& files = engine::FileUtils::getInstance();
    const engine::Data bytes = files.getDataFromFile(Label::create()->getFontFile());
    ASSERT_FALSE(bytes.empty());
    // The packaged font's own bytes under a new name make a file that really loads. The string is
    // built from a range because font data holds zero bytes.
    const std::string path = folder.write("fonts/GameFont.ttf", std::string(bytes.begin(), bytes.end()));
    engine::FileUtils::getInstance().addSearchPath(folder.str(), true);

    engine::LogCapture logs;
    // A bare name finds the file inside fonts/ with its .ttf ending, and the relative path finds
    // the same one. The empty log shows that neither took the fallback.
    EXPECT_EQ(Label::createWithSystemFont("x", "GameFont", 20)->getFontFile(), path);
    EXPECT_EQ(Label::createWithSystemFont("x", "fonts/GameFont.ttf", 20)->getFontFile(), path);
    EXPECT_EQ(logs.lines().size(), 0u);
}

TEST_F(LabelTest, TextColourCombinesWithTheNodesColourAndOpacity)
{
    Label* label = addLabel("\xE2\x96\x88", 60, 40, 30);  // a full block
    label->setTextColor(Color4B{0, 255, 255, 255});
    label->setColor(engine::Color3B{255, 255, 0});
    label->setOpacity(128);
    stepFrame();
    const Ink ink = inkWhere(lit);
    ASSERT_GT(ink.count, 100);
    // Cyan times yellow leaves green alone, and opacity 128 over black brings it to 128. The block
    // glyph is solid, so the middle of its ink has no soft edge.
    EXPECT_TRUE(testsupport::rgbNear(pixelAtDesign(ink.midX(), ink.midY()), Color4B{0, 128, 0, 255}, 3));
}

TEST_F(LabelTest, AnOutlineBordersTheGlyphsAndGrowsTheContent)
{
    Label* plain = Label::createWithSystemFont("I", "", 40);
    Label* label = addLabel("I", 40, 60, 40);
    label->setTextColor(Color4B{255, 0, 0, 255});
    label->enableOutline(Color4B{0, 0, 255, 255}, 3);
    // An outline of 3 adds 3 on both sides, hence 6 in width and in height.
    EXPECT_EQ(label->getContentSize(), Size(plain->getContentSize().width + 6, plain->getContentSize().height + 6));
    stepFrame();

    const Ink text = inkWhere(reddish), border = inkWhere(bluish);
    ASSERT_GT(text.count, 50);
    ASSERT_GT(border.count, 50);
    // The border must stick out by at least 2 of its 3 units; the remaining unit allows for soft
    // edges.
    EXPECT_LE(border.minX, text.minX - 2);
    EXPECT_GE(border.maxX, text.maxX + 2);
    EXPECT_LE(border.minY, text.minY - 2);
    EXPECT_GE(border.maxY, text.maxY + 2);
    EXPECT_EQ(engine::Director::getInstance()->getRenderer()->getDrawCallCount(), 1u) << "border and text batched";

    label->disableEffect();
    stepFrame();
    EXPECT_EQ(inkWhere(bluish).count, 0);
}

TEST_F(LabelTest, ALabelKeepsDrawingAfterTheFontCacheIsDropped)
{
    Label* shown = addLabel("i", 30, 10, 60);
    stepFrame();
    const int narrow = inkWhere(lit).count;
    ASSERT_GT(narrow, 0);
    // The label asks the new cache for its atlas instead of keeping the dropped cache's one.
    engine::FontAtlasCache::destroyInstance();
    shown->setString("iiii");
    stepFrame();
    EXPECT_GT(inkWhere(lit).count, narrow * 3);
    // Setting the text it already has must also work after the cache was dropped.
    shown->setString("iiii");
    EXPECT_EQ(shown->getString(), "iiii");
}
