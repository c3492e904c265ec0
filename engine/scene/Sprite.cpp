/*
 * Prepares one quad ahead of time and hands it to the renderer as a command when drawn, unless it
 * is empty or culled. The region, trim offset and flips feed the corner positions and texture
 * coordinates, the node's colour and opacity feed the vertex colours, and the additive and HSL
 * looks feed the tint. Whether the texture's alpha is premultiplied steers blending, tint and
 * vertex colours alike, so setTexture refreshes all three. Texture coordinates are fractions of
 * the texture's size, so the texture is set before the region.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

Sprite* Sprite::create()
{
    auto* sprite = new Sprite();
    return autoreleaseIfInitialized(sprite, sprite->init());
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    auto* sprite = new Sprite();
    return autoreleaseIfInitialized(sprite, sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto* sprite = new Sprite();
    return autoreleaseIfInitialized(sprite, sprite->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    auto* sprite = new Sprite();
    return autoreleaseIfInitialized(sprite, sprite->initWithSpriteFrame(frame));
}

Sprite::~Sprite()
{
    if (_texture)
        _texture->release();
}

bool Sprite::init()
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    useSharedGLProgramState(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV);
    updateColor();
    // Without a program state there is nothing to draw with, so initialisation fails here and not
    // at the first draw.
    return drawingProgramState() != nullptr;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    if (!texture) {
        log("<Sprite> initWithTexture: no texture");
        return false;
    }
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    if (!texture) {
        log("<Sprite> initWithTexture: no texture");
        return false;
    }
    if (!init())
        return false;
    // A plain region has no trim; an offset left from an earlier sprite frame would shift it.
    _unflippedOffsetFromCenter = Vec2::ZERO;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame || !frame->getTexture()) {
        log("<Sprite> initWithSpriteFrame: no frame or no texture");
        return false;
    }
    if (!init())
        return false;
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(Texture2D* texture)
{
    if (texture != _texture) {
        // The new texture is retained before the old one is released, in case the old one kept it
        // alive.
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
    }
    // These run even when the texture is unchanged. The quad's coordinates are not recomputed
    // here, which is why callers in this class follow with setTextureRect.
    updateBlendFunc();
    updateTint();
    updateColor();
}

void Sprite::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // From here on a change of texture leaves the blending alone, until resetBlendFunc clears the
    // flag.
    _blendFuncSet = true;
}

void Sprite::resetBlendFunc()
{
    _blendFuncSet = false;
    updateBlendFunc();
}

void Sprite::setAdditiveColor(const Vec4& color)
{
    _additiveColor = color;
    _hasAdditiveColor = true;
    updateTint();
}

void Sprite::clearAdditiveColor()
{
    _additiveColor = Vec4{};
    _hasAdditiveColor = false;
    updateTint();
}

void Sprite::setHSL(const Vec4& hsl)
{
    _hsl = hsl;
    _hasHSL = true;
    updateTint();
}

void Sprite::clearHSL()
{
    _hsl = Vec4{};
    _hasHSL = false;
    updateTint();
}

void Sprite::updateTint()
{
    // Clamps before scaling so that the byte cannot wrap: 0.5 becomes 127.5 and rounds to 128,
    // while 1.2 is cut to 1 and gives 255.
    const auto byte = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    _tint.addR = byte(_additiveColor.x);
    _tint.addG = byte(_additiveColor.y);
    _tint.addB = byte(_additiveColor.z);
    _tint.premultiplied = !_texture || _texture->hasPremultipliedAlpha();
    _tint.hue = _hsl.x;
    _tint.saturation = _hsl.y;
    _tint.lightness = _hsl.z;
}

void Sprite::updateBlendFunc()
{
    if (_blendFuncSet)
        return;
    const bool premultiplied = !_texture || _texture->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rect = rect;
    _rectRotated = rotated;
    // The content size is set first because updateVertices centres the region within it.
    setContentSize(untrimmedSize);
    updateVertices();
    updateTextureCoords();
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return;
    // The offset has to be stored before setTextureRect, whose updateVertices reads it.
    _unflippedOffsetFromCenter = frame->getOffset();
    setTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    // The content size serves as the frame's original size, since setTextureRect stored the
    // untrimmed size there.
    return SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffsetFromCenter,
                                          getContentSize());
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const
{
    // Compares descriptions and not pointers, so another frame object for the same region matches;
    // the original size takes no part.
    return frame && frame->getTexture() == _texture && frame->getRect() == _rect &&
           frame->isRotated() == _rectRotated && frame->getOffset() == _unflippedOffsetFromCenter;
}

void Sprite::setFlippedX(bool flipped)
{
    if (flipped == _flippedX)
        return;
    _flippedX = flipped;
    updateVertices();
    updateTextureCoords();
}

void Sprite::setFlippedY(bool flipped)
{
    if (flipped == _flippedY)
        return;
    _flippedY = flipped;
    updateVertices();
    updateTextureCoords();
}

void Sprite::updateVertices()
{
    // A trimmed region sits where it lay in the original picture; flipping mirrors that place.
    Vec2 offset = _unflippedOffsetFromCenter;
    if (_flippedX)
        offset.x = -offset.x;
    if (_flippedY)
        offset.y = -offset.y;
    const Size& content = getContentSize();
    // The offset is measured between centres. A 60 x 40 region of a 100 x 80 picture with offset
    // (5, -10) starts at x = 5 + 20 = 25 and y = -10 + 20 = 10. Flipped horizontally it starts at
    // -5 + 20 = 15, the mirror image of its old right edge at 85.
    _offsetPosition = Vec2(offset.x + (content.width - _rect.size.width) / 2,
                           offset.y + (content.height - _rect.size.height) / 2);
    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.x = _quad.tl.x = x1;
    _quad.br.x = _quad.tr.x = x2;
    _quad.bl.y = _quad.br.y = y1;
    _quad.tl.y = _quad.tr.y = y2;
}

void Sprite::updateTextureCoords()
{
    // There is no size to divide by yet; the coordinates are filled in when a region is set with a
    // texture present.
    if (!_texture)
        return;
    const float width = float(_texture->getPixelsWide()), height = float(_texture->getPixelsHigh());
    // Texture rows run top-down, so the region's top edge has the smaller v.
    const float regionWidth = _rectRotated ? _rect.size.height : _rect.size.width;
    // The rect keeps the upright size, so a rotated 60 x 40 region covers 40 texels across and 60
    // down in the texture.
    const float regionHeight = _rectRotated ? _rect.size.width : _rect.size.height;
    float left = _rect.origin.x / width, right = (_rect.origin.x + regionWidth) / width;
    float top = _rect.origin.y / height, bottom = (_rect.origin.y + regionHeight) / height;
    if (!_rectRotated) {
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        _quad.bl.u = _quad.tl.u = left;
        _quad.br.u = _quad.tr.u = right;
        _quad.tl.v = _quad.tr.v = top;
        _quad.bl.v = _quad.br.v = bottom;
        return;
    }
    // Stored a quarter turn clockwise: the picture's top-left corner is the region's top-right.
    if (_flippedX)
        std::swap(top, bottom);
    // The picture's horizontal axis runs down the stored region, so a horizontal flip exchanges
    // top and bottom, and a vertical one left and right.
    if (_flippedY)
        std::swap(left, right);
    // For that 60 x 40 region at the origin of a 200 x 100 texture, right is 0.2 and bottom is
    // 0.6, so the picture's top edge runs from (0.2, 0) to (0.2, 0.6).
    _quad.tl.u = _quad.tr.u = right;
    _quad.bl.u = _quad.br.u = left;
    _quad.tl.v = _quad.bl.v = top;
    _quad.tr.v = _quad.br.v = bottom;
}

void Sprite::updateColor()
{
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    // Premultiplied textures need premultiplied vertex colours, or fading would brighten them.
    const bool premultiply = _texture && _texture->hasPremultipliedAlpha();
    // Integer division rounds down: a channel of 200 at opacity 128 becomes 25600 / 255 = 100.
    // With straight alpha the channel passes through unchanged.
    const auto channel = [&](uint8_t c) { return premultiply ? uint8_t(unsigned(c) * opacity / 255) : c; };
    for (V3F_C4B_T2F* v : {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br}) {
        v->r = channel(color.r);
        v->g = channel(color.g);
        v->b = channel(color.b);
        v->a = opacity;
    }
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    if (!_texture || _rect.size.width <= 0 || _rect.size.height <= 0)
        return;
    // Tests the drawn region instead of the content size, so the empty margins of a trimmed frame
    // do not count as visible.
    if (renderer->isCulled(transform, Rect(_offsetPosition, _rect.size)))
        return;
    QuadCommand command;
    command.texture = _texture;
    command.programState = drawingProgramState();
    command.blendFunc = _blendFunc;
    // The command points at the sprite's own quad, and below at its own tint, instead of holding
    // copies.
    command.quads = &_quad;
    command.quadCount = 1;
    command.modelView = transform;
    // The flags decide, not the values: an additive colour of zero still attaches the tint until
    // it is cleared.
    if (_hasAdditiveColor || _hasHSL)
        command.tint = &_tint;
    renderer->addCommand(command);
}

} // namespace engine
