/*
 * Lays text out into textured quads whenever its content, font, box or outline size changes, and
 * draws them from the pages of a glyph atlas. relayout() is the centre: it fetches the atlas, has
 * the layouter place the glyphs, sets the content size, then builds the quads and colours them.
 * The quads are grouped into runs that share an atlas page and a role, outline or text, and draw()
 * sends one command per run. Colour changes skip the layout and rewrite the vertices alone.
 */
#include "engine/scene/Label.h"

#include "engine/renderer/Renderer.h"
#include "engine/text/FontAtlasCache.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

uint8_t scaled(uint8_t value, uint8_t by) { return uint8_t(unsigned(value) * by / 255); }

// A white quad over [x0, x1] x [y0, y1] showing the texture from (u0, v0) at its top-left corner to
// (u1, v1) at its bottom-right one.
V3F_C4B_T2F_Quad texturedQuad(Rect area, Rect texture)
{
    const float x0 = area.getMinX(), x1 = area.getMaxX(), y0 = area.getMinY(), y1 = area.getMaxY();
    const float u0 = texture.getMinX(), u1 = texture.getMaxX(), v0 = texture.getMinY(), v1 = texture.getMaxY();
    V3F_C4B_T2F_Quad quad;
    quad.tl = {x0, y1, 0, 255, 255, 255, 255, u0, v0};
    quad.bl = {x0, y0, 0, 255, 255, 255, 255, u0, v1};
    quad.tr = {x1, y1, 0, 255, 255, 255, 255, u1, v0};
    quad.br = {x1, y0, 0, 255, 255, 255, 255, u1, v1};
    return quad;
}

void setQuadColor(V3F_C4B_T2F_Quad& quad, const Color4B& color)
{
    for (V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        v->r = color.r;
        v->g = color.g;
        v->b = color.b;
        v->a = color.a;
    }
}

} // namespace

Label* Label::create()
{
    auto* label = new Label();
    return autoreleaseIfInitialized(label, label->init());
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new Label();
    // The fields are set directly, before init(), so that its one layout already sees them; the
    // setters would each lay out again.
    label->_text = text;
    label->_fontName = fontName;
    label->_fontSize = fontSize;
    label->_dimensions = dimensions;
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    return autoreleaseIfInitialized(label, label->init());
}

bool Label::init()
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    useSharedGLProgramState(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV);
    relayout();
    return drawingProgramState() != nullptr;
}

void Label::setString(std::string_view text)
{
    if (text == _text)
        return;
    _text.assign(text);
    relayout();
}

void Label::setSystemFontName(const std::string& fontName)
{
    if (fontName == _fontName)
        return;
    _fontName = fontName;
    relayout();
}

void Label::setSystemFontSize(float size)
{
    if (size == _fontSize)
        return;
    _fontSize = size;
    relayout();
}

std::string Label::getFontFile() const { return FontAtlasCache::getInstance().fontFileFor(_fontName); }

void Label::setTextColor(const Color4B& color)
{
    _textColor = color;
    updateColor();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) { setAlignment(alignment, _vAlignment); }
void Label::setVerticalAlignment(TextVAlignment alignment) { setAlignment(_hAlignment, alignment); }

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment == _hAlignment && vAlignment == _vAlignment)
        return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    relayout();
}

void Label::setDimensions(float width, float height)
{
    const Size dimensions(std::max(0.0f, width), std::max(0.0f, height));
    if (dimensions == _dimensions)
        return;
    _dimensions = dimensions;
    relayout();
}

void Label::enableOutline(const Color4B& color, int size)
{
    _outlineColor = color;
    // Glyph pictures and content size depend on the outline's size but not on its colour, so a new
    // colour alone needs no layout. Negative sizes count as 0, which means no outline.
    if (std::max(0, size) == _outlineSize) {
        updateColor();
        return;
    }
    _outlineSize = std::max(0, size);
    relayout();
}

void Label::disableEffect() { enableOutline(_outlineColor, 0); }

FontAtlas* Label::currentAtlas()
{
    const int pixelSize = int(std::lround(_fontSize));
    FontAtlasCache& cache = FontAtlasCache::getInstance();
    // The size is compared after rounding, so 12.2 and 12.4 share the atlas for 12. A new cache
    // generation also forces a fresh lookup, and so does an earlier lookup that found nothing.
    if (_atlas && pixelSize == _atlasPixelSize && _fontName == _atlasFontName &&
        cache.generation() == _atlasCacheGeneration)
        return _atlas.get();
    _atlas = cache.getFontAtlas(_fontName, pixelSize);
    _atlasFontName = _fontName;
    _atlasPixelSize = pixelSize;
    _atlasCacheGeneration = cache.generation();
    return _atlas.get();
}

void Label::relayout()
{
    _quads.clear();
    _runs.clear();
    _lines = 0;
    // Without an atlas the label stays empty: no runs, no lines and no size, so draw() has nothing
    // to send.
    if (!currentAtlas()) {
        setContentSize(Size::ZERO);
        return;
    }
    const TextBlock& block =
        _layouter.layoutUtf8(_atlas->getFace(), _text, int(std::lround(_dimensions.width)),
                             int(std::lround(_dimensions.height)), _hAlignment, _vAlignment);
    _lines = block.lines;
    const float border = float(_outlineSize);
    // This must come before addGlyphQuads(), which measures down from the content height. A block
    // of 40 x 20 with an outline of 2 gives 44 x 24. Empty text gets no border either.
    setContentSize(block.glyphs.empty() && block.lines == 0
                       ? Size::ZERO
                       : Size(float(block.width) + 2 * border, float(block.height) + 2 * border));
    // Outlines first, so that no glyph's border covers its neighbour.
    if (_outlineSize > 0)
        addGlyphQuads(block, true);
    addGlyphQuads(block, false);
    updateColor();
}

void Label::addGlyphQuads(const TextBlock& block, bool outline)
{
    const float border = float(_outlineSize);
    const float top = getContentSize().height - border;
    // Marks where this pass starts, so that text quads never extend the last outline run, even
    // when both lie on the same page; they would take the outline's colour.
    const size_t firstRun = _runs.size();
    _placed.clear();
    for (const PlacedGlyph& g : block.glyphs) {
        const FontAtlas::Glyph& picture = _atlas->getGlyph(g.glyph, outline ? _outlineSize : 0);
        // A negative page means that the glyph has no picture to draw.
        if (picture.page < 0)
            continue;
        const Size& size = picture.rect.size;
        // The layout counts down from the top of the block, while node space counts up. With a top
        // of 22, a baseline of 15, a picture top of 12 and a height of 12, the quad's lower edge
        // is at 22 - 3 - 12 = 7.
        const Rect area(border + float(g.penX + picture.left), top - float(g.baseline - picture.top) - size.height,
                        size.width, size.height);
        const auto side = float(_atlas->getPageSide(size_t(picture.page)));
        const Rect texture(picture.rect.origin / side, size * (1 / side));
        _placed.push_back({size_t(picture.page), _placed.size(), texturedQuad(area, texture)});
    }
    // By page, in text order within a page (a sort in place: a stable sort would take a buffer).
    std::sort(_placed.begin(), _placed.end(), [](const PlacedQuad& a, const PlacedQuad& b) {
        return a.page != b.page ? a.page < b.page : a.order < b.order;
    });
    // After the sort a page's quads are neighbours: glyphs on pages 0, 1, 0 make two runs, of 2
    // quads and 1, instead of three.
    for (const PlacedQuad& p : _placed) {
        if (_runs.size() == firstRun || _runs.back().page != p.page)
            _runs.push_back({p.page, outline, _quads.size(), 0});
        _quads.push_back(p.quad);
        ++_runs.back().count;
    }
}

void Label::updateColor()
{
    const Color3B& tint = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    const auto shaded = [&](const Color4B& c) {
        return Color4B{scaled(c.r, tint.r), scaled(c.g, tint.g), scaled(c.b, tint.b), scaled(c.a, opacity)};
    };
    // Worked out from the stored colours, so repeated changes lose nothing to rounding. Opacity
    // scales alpha only, to suit straight-alpha blending.
    const Color4B text = shaded(_textColor), outline = shaded(_outlineColor);
    for (const Run& run : _runs)
        for (size_t i = run.first; i < run.first + run.count; ++i)
            setQuadColor(_quads[i], run.outline ? outline : text);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    for (const Run& run : _runs) {
        QuadCommand command;
        // Runs exist only after a layout that found an atlas, so _atlas is set here. A page
        // without a texture is passed over and the other runs still draw.
        command.texture = _atlas->getPageTexture(run.page);
        if (!command.texture)
            continue;
        command.programState = drawingProgramState();
        command.blendFunc = _blendFunc;
        command.quads = _quads.data() + run.first;
        command.quadCount = run.count;
        command.modelView = transform;
        renderer->addCommand(command);
    }
}

} // namespace engine
