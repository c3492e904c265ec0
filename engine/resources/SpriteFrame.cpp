/*
 * Creates autoreleased sprite frames that share a texture by reference count: the pointer changes
 * only in setTexture, and the destructor gives back the last reference.
 */
#include "engine/resources/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset,
                                            Size originalSize)
{
    auto* frame = new SpriteFrame();
    frame->setTexture(texture);
    frame->_rect = rect;
    frame->_rotated = rotated;
    frame->_offset = offset;
    frame->_originalSize = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    if (texture == _texture)
        return;
    // Retaining first keeps the new texture alive even if releasing the old one drops another
    // reference to it.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

} // namespace engine
