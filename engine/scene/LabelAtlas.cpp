/*
 * Draws a string from a picture of equal cells, one cell per byte. initWithString() takes hold of
 * the picture and the cell sizes and then calls setString(), which sizes the node and rebuilds the
 * quads; updateQuads() ends by colouring them. As there is a single texture, draw() sends the
 * whole text in one command.
 */
#include "engine/scene/LabelAtlas.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/resources/TextureCache.h"

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap)
{
    Texture2D* charMap = TextureCache::getInstance().addImage(charMapFile);
    if (!charMap)
        log("<LabelAtlas> cannot load the character map %s", charMapFile.c_str());
    auto* label = new LabelAtlas();
    return autoreleaseIfInitialized(
        label, charMap && label->initWithString(text, charMap, itemWidth, itemHeight, startCharMap));
}

LabelAtlas::~LabelAtlas()
{
    if (_charMap)
        _charMap->release();
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* charMap, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!Node::init() || !charMap || itemWidth <= 0 || itemHeight <= 0) {
        log("<LabelAtlas> needs a character map and cells of a positive size");
        return false;
    }
    // Retained before the old one is released, so that passing the same picture again cannot free
    // it in between.
    charMap->retain();
    if (_charMap)
        _charMap->release();
    _charMap = charMap;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startChar = startCharMap;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    useSharedGLProgramState(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV);
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text)
{
    // Equal text is not skipped, because initWithString() relies on this call to rebuild after the
    // map or cell size changes. A UTF-8 character of several bytes takes several cells.
    _text = text;
    setContentSize(Size(float(_itemWidth) * float(text.size()), float(_itemHeight)));
    updateQuads();
}

void LabelAtlas::updateQuads()
{
    _quads.clear();
    if (!_charMap)
        return;
    // Whole cells only: a strip left over at the right or bottom edge is ignored.
    const int columns = _charMap->getPixelsWide() / _itemWidth;
    const int rows = _charMap->getPixelsHigh() / _itemHeight;
    const float width = float(_charMap->getPixelsWide()), height = float(_charMap->getPixelsHigh());
    for (size_t i = 0; i < _text.size(); ++i) {
        // The cast keeps bytes above 127 from turning negative. In a 160 x 32 map of 16 x 16 cells
        // starting at 48, 'A' (65) is cell 17: column 7, row 1, so left is 0.7 and top is 0.5. A
        // skipped byte still leaves its gap, since x comes from i.
        const int cell = int(static_cast<unsigned char>(_text[i])) - _startChar;
        if (cell < 0 || columns <= 0 || cell >= columns * rows)
            continue;
        const float left = float(cell % columns * _itemWidth) / width;
        const float top = float(cell / columns * _itemHeight) / height;
        const float right = left + float(_itemWidth) / width;
        const float bottom = top + float(_itemHeight) / height;
        const float x1 = float(i) * float(_itemWidth), x2 = x1 + float(_itemWidth);
        V3F_C4B_T2F_Quad quad;
        quad.bl = {x1, 0, 0, 255, 255, 255, 255, left, bottom};
        quad.br = {x2, 0, 0, 255, 255, 255, 255, right, bottom};
        quad.tl = {x1, float(_itemHeight), 0, 255, 255, 255, 255, left, top};
        quad.tr = {x2, float(_itemHeight), 0, 255, 255, 255, 255, right, top};
        _quads.push_back(quad);
    }
    updateColor();
}

void LabelAtlas::updateColor()
{
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    const bool premultiply = _charMap && _charMap->hasPremultipliedAlpha();
    // A premultiplied picture needs its tint multiplied by the opacity too: 200 at opacity 128
    // becomes 100. The test must agree with the blend function chosen in draw().
    const auto channel = [&](uint8_t c) { return premultiply ? uint8_t(unsigned(c) * opacity / 255) : c; };
    for (V3F_C4B_T2F_Quad& quad : _quads)
        for (V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            v->r = channel(color.r);
            v->g = channel(color.g);
            v->b = channel(color.b);
            v->a = opacity;
        }
}

void LabelAtlas::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    if (_quads.empty())
        return;
    QuadCommand command;
    // Quads are built only when there is a map, so it is not null here.
    command.texture = _charMap;
    command.programState = drawingProgramState();
    command.blendFunc = _charMap->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                          : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    command.quads = _quads.data();
    command.quadCount = _quads.size();
    command.modelView = transform;
    renderer->addCommand(command);
}

} // namespace engine
