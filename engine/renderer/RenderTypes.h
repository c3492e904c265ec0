#pragma once
// Vertex layouts and blend factors shared by the renderer, its commands and the nodes that draw.

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

// Attribute locations every built-in program binds before linking.
enum VertexAttrib : GLuint {
    VERTEX_ATTRIB_POSITION = 0,
    VERTEX_ATTRIB_COLOR = 1,
    VERTEX_ATTRIB_TEX_COORD = 2,
    // The batch vertex layouts only: which of the batch's textures the vertex samples, and the
    // tinted layout's additive colour and hue/saturation/lightness.
    VERTEX_ATTRIB_TEX_SLOT = 3,
    VERTEX_ATTRIB_ADD_COLOR = 4,
    VERTEX_ATTRIB_HSL = 5,
};

struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
    constexpr bool operator==(const BlendFunc&) const = default;

    // Colours already multiplied by their alpha (textures loaded from image files).
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // Straight alpha (raw pixel data uploaded as it is).
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
    static const BlendFunc DISABLE;
};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};
inline constexpr BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};

// One vertex of a batched quad: position, colour (normalised bytes) and texture coordinate.
struct V3F_C4B_T2F {
    float x = 0, y = 0, z = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};
static_assert(sizeof(V3F_C4B_T2F) == 24);

// The four corners of a quad; drawn as the triangles (tl, bl, tr) and (tr, bl, br).
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl, bl, tr, br;
};

// The extra look of a tinted sprite, the same on every vertex of its quads. The additive colour
// (0..255 per channel) is added to the drawn colour in proportion to the pixel's coverage; the
// hue shift is in degrees, saturation and lightness are offsets from -1 to 1 (0, 0, 0 leaves the
// colour alone and costs no conversion).
struct QuadTint {
    uint8_t addR = 0, addG = 0, addB = 0;
    // The texture's colours are multiplied by their alpha (how the shader undoes it for HSL).
    bool premultiplied = true;
    float hue = 0, saturation = 0, lightness = 0;
};

// The renderer's plain batch vertex: a V3F_C4B_T2F and the slot of the batch texture it samples.
struct BatchVertex {
    float x = 0, y = 0, z = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
    uint8_t slot = 0, unused[3] = {};
};
static_assert(sizeof(BatchVertex) == 28);

// The tinted batch vertex: the plain one, then additive colour (alpha byte: premultiplied flag)
// and hue/saturation/lightness.
struct TintedBatchVertex {
    BatchVertex base;
    uint8_t addR = 0, addG = 0, addB = 0, premultiplied = 255;
    float hue = 0, saturation = 0, lightness = 0;
};
static_assert(sizeof(TintedBatchVertex) == 44);

} // namespace engine
