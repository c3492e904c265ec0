#pragma once
// A layer filled with one colour: a rectangle of its content size drawn with its displayed colour
// and opacity.

#include "engine/renderer/RenderTypes.h"
#include "engine/scene/Layer.h"

namespace engine {

class LayerColor : public Layer {
public:
    // Transparent black over the visible area.
    static LayerColor* create();
    // The colour's alpha becomes the layer's opacity.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);

    void setContentSize(const Size& size) override;
    // Straight alpha by default (source alpha, one minus source alpha).
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;

private:
    void updateVertices();

    V3F_C4B_T2F_Quad _quad;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace engine
