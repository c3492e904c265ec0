#pragma once
// A textured quad: a texture region or sprite frame (trimmed and rotated frames placed exactly
// like the untrimmed picture), flipping, blending, the node's colour and opacity, and two looks on
// top: an additive colour (hit flashes, tints) and a hue/saturation/lightness shift (recoloured
// parts). Sprites with either look draw in the renderer's tinted layout and still batch with
// plain sprites of the same program. A sprite wholly outside the view of the render pass it is
// drawn in is not submitted.

#include "engine/base/Mat4.h"
#include "engine/renderer/RenderTypes.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    // An empty sprite: no texture, nothing drawn until it gets one.
    static Sprite* create();
    // The whole texture.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // Retains the texture; the blend function follows its alpha kind unless one was set.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // The region in texture pixels; the content size becomes the region's size.
    void setTextureRect(const Rect& rect);
    // A region stored rotated a quarter turn clockwise, shown in a picture of untrimmedSize.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    // Texture, region, rotation, trim offset and original size of the frame.
    void setSpriteFrame(SpriteFrame* frame);
    // A new (autoreleased) frame describing what the sprite shows.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(const SpriteFrame* frame) const;
    // Lower-left corner of the drawn region inside the content (the trim offset applied).
    Vec2 getOffsetPosition() const { return _offsetPosition; }

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Back to the blending that follows the texture's alpha kind.
    void resetBlendFunc();

    // Red, green and blue from 0 to 1 added to the drawn colour where the picture covers (w is
    // ignored); clearAdditiveColor removes it.
    void setAdditiveColor(const Vec4& color);
    void clearAdditiveColor();
    bool hasAdditiveColor() const { return _hasAdditiveColor; }
    const Vec4& getAdditiveColor() const { return _additiveColor; }
    // x: hue shift in degrees; y, z: saturation and lightness offsets from -1 to 1 (w ignored).
    void setHSL(const Vec4& hsl);
    void clearHSL();
    bool hasHSL() const { return _hasHSL; }
    const Vec4& getHSL() const { return _hsl; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;

private:
    void updateBlendFunc();
    void updateVertices();
    void updateTextureCoords();
    void updateTint();

    // What draw reads comes first and together.
    Texture2D* _texture = nullptr;
    Rect _rect;
    Vec2 _offsetPosition;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _hasAdditiveColor = false;
    bool _hasHSL = false;
    V3F_C4B_T2F_Quad _quad;
    QuadTint _tint;

    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _blendFuncSet = false;
    Vec2 _unflippedOffsetFromCenter;
    Vec4 _additiveColor;
    Vec4 _hsl;
};

} // namespace engine
