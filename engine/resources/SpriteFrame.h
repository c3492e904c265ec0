#pragma once
// A named region of a texture: its rectangle in texture pixels, whether it is stored rotated,
// and the trim offset and original (untrimmed) size from the sprite sheet.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/resources/Texture2D.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    // Autoreleased; the frame retains the texture.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset,
                                          Size originalSize);
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // In texture pixels; for a rotated frame the stored region is rect.size swapped.
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    // The centre of the trimmed rectangle relative to the centre of the original picture (y up).
    Vec2 getOffset() const { return _offset; }
    void setOffset(Vec2 offset) { _offset = offset; }
    Size getOriginalSize() const { return _originalSize; }
    void setOriginalSize(Size size) { _originalSize = size; }

private:
    SpriteFrame() = default;

    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

} // namespace engine
