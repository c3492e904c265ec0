#pragma once
// Text drawn with FreeType from a glyph atlas: a font by name (names the game does not ship fall
// back to the packaged free font), a size in pixels, a text colour, horizontal and vertical
// alignment in an optional box whose width wraps the lines, and an optional outline.

#include "engine/base/Ref.h"
#include "engine/renderer/RenderTypes.h"
#include "engine/scene/Node.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/TextLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Label : public Node {
public:
    static constexpr float DEFAULT_FONT_SIZE = 12;

    // Empty, in the packaged font.
    static Label* create();
    // A box of 0 x 0 takes the size of the text.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    bool init() override;

    // UTF-8; "\n" starts a new line. Every change lays the text out again at once; the same
    // text again changes nothing.
    void setString(std::string_view text);
    const std::string& getString() const { return _text; }
    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return _fontName; }
    // Pixels (design units at scale 1).
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _fontSize; }
    // The full path of the font file the text is drawn with, empty when there is none.
    std::string getFontFile() const;

    // Combined with the node's colour and opacity.
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    // A width above 0 wraps the lines at it; a height above 0 fixes the box's height, the text
    // aligned in it (and not cut off when taller).
    void setDimensions(float width, float height);
    Size getDimensions() const { return _dimensions; }

    // A border of `size` pixels around every glyph, drawn behind the text; the content grows by it
    // on every side.
    void enableOutline(const Color4B& color, int size);
    void disableEffect();
    int getOutlineSize() const { return _outlineSize; }

    int getStringNumLines() const { return _lines; }

    // Straight alpha by default (source alpha, one minus source alpha).
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;

private:
    // Quads [first, first + count) of one atlas page, all outline or all text.
    struct Run {
        size_t page;
        bool outline;
        size_t first;
        size_t count;
    };

    // A glyph's quad on its atlas page; `order` keeps the glyphs' order within a page.
    struct PlacedQuad {
        size_t page;
        size_t order;
        V3F_C4B_T2F_Quad quad;
    };

    void relayout();
    // The atlas for the font and size, kept from the last layout while neither changed.
    FontAtlas* currentAtlas();
    void addGlyphQuads(const TextBlock& block, bool outline);

    std::string _text;
    std::string _fontName;
    float _fontSize = DEFAULT_FONT_SIZE;
    Color4B _textColor{255, 255, 255, 255};
    Color4B _outlineColor{0, 0, 0, 255};
    int _outlineSize = 0;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Size _dimensions;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    RefPtr<FontAtlas> _atlas;
    std::string _atlasFontName;
    int _atlasPixelSize = 0;
    unsigned _atlasCacheGeneration = 0;
    // Kept between layouts, so that a text changing every frame allocates nothing.
    TextLayouter _layouter;
    std::vector<PlacedQuad> _placed;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    std::vector<Run> _runs;
    int _lines = 0;
};

} // namespace engine
