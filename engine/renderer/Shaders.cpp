#include "engine/renderer/Shaders.h"

#include <algorithm>

namespace engine::shaders {

const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvpMatrix;
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_mvpMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const positionTextureColorNoModelViewVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const positionTextureColorFrag = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture0, v_texCoord);
}
)";

const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_mvpMatrix;
varying vec4 v_color;
void main()
{
    gl_Position = u_mvpMatrix * a_position;
    v_color = a_color;
}
)";

const char* const positionColorFrag = R"(
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

const char* const positionTextureGreyFrag = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
void main()
{
    vec4 texel = texture2D(u_texture0, v_texCoord);
    float luminance = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = v_color * vec4(luminance, luminance, luminance, texel.a);
}
)";

const char* const distanceFieldGlowFrag = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform vec3 v_effectColor;
void main()
{
    float distance = texture2D(u_texture0, v_texCoord).a;
    float glyph = smoothstep(0.45, 0.55, distance);
    float glow = smoothstep(0.1, 0.5, distance);
    vec4 glowColor = vec4(v_effectColor, 1.0) * glow;
    vec4 textColor = vec4(v_color.rgb, 1.0) * glyph;
    gl_FragColor = (textColor + glowColor * (1.0 - glyph)) * v_color.a;
}
)";

const char* const positionTextureUVFixFrag = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
void main()
{
    if (v_texCoord.x < 0.0 || v_texCoord.x > 1.0 || v_texCoord.y < 0.0 || v_texCoord.y > 1.0)
        gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
    else
        gl_FragColor = v_color * texture2D(u_texture0, v_texCoord);
}
)";

} // namespace engine::shaders

namespace engine::shaders {

namespace {

// A binary search over the slots: a sampler array cannot be indexed by a varying in GLSL ES 1.0.
std::string fetchBranch(int first, int end)
{
    if (end - first == 1)
        return "return texture2D(u_texture" + std::to_string(first) + ", uv);";
    const int middle = (first + end) / 2;
    return "if (slot < " + std::to_string(middle - 1) + ".5) { " + fetchBranch(first, middle) + " } else { " +
           fetchBranch(middle, end) + " }";
}

std::string fetchFunction(int slots)
{
    std::string source;
    for (int slot = 0; slot < slots; ++slot)
        source += "uniform sampler2D u_texture" + std::to_string(slot) + ";\n";
    return source + "vec4 fetchTexture(float slot, vec2 uv)\n{\n    " + fetchBranch(0, std::max(slots, 1)) + "\n}\n";
}

const char* const batchVaryings = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
varying float v_texSlot;
)";

const char* const tintVaryings = R"(
varying vec4 v_addColor;
varying vec3 v_hueRow;
varying vec2 v_saturationLightness;
)";

// The hue shift turns the colour about the grey axis: a rotation whose matrix has the rows
// (a, b, d), (d, a, b), (b, d, a), worked out once per vertex. Linear, so it applies to
// premultiplied colours as they are; 0 degrees is the identity.
const char* const tintVertex = R"(
    float angle = radians(a_hsl.x);
    float c = cos(angle);
    float third = (1.0 - c) / 3.0;
    float turn = sin(angle) * 0.57735027;
    v_hueRow = vec3(c + third, third - turn, third + turn);
    v_saturationLightness = a_hsl.yz;
    v_addColor = a_addColor;
)";

} // namespace

std::string batchVert(bool tinted)
{
    std::string source = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute float a_texSlot;
uniform mat4 u_projection;
)";
    source += batchVaryings;
    if (tinted)
        source += "attribute vec4 a_addColor;\nattribute vec3 a_hsl;\n" + std::string(tintVaryings);
    source += R"(
void main()
{
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
    v_texSlot = a_texSlot;
)";
    if (tinted)
        source += tintVertex;
    return source + "}\n";
}

std::string batchFrag(int slots)
{
    return std::string(batchVaryings) + fetchFunction(slots) + R"(
void main()
{
    gl_FragColor = v_color * fetchTexture(v_texSlot, v_texCoord);
}
)";
}

std::string tintedBatchFrag(int slots)
{
    // The additive colour's alpha says whether colours are premultiplied (white is then the
    // coverage). Saturation moves the colour away from or towards its grey (the lightness of
    // the colour, halfway between its largest and smallest channel); lightness moves it towards
    // white or black. All neutral values leave the colour as it is, without branching.
    return std::string(batchVaryings) + tintVaryings + fetchFunction(slots) + R"(
void main()
{
    vec4 c = v_color * fetchTexture(v_texSlot, v_texCoord);
    float white = v_addColor.a > 0.5 ? c.a : 1.0;
    vec3 h = v_hueRow;
    vec3 rgb = vec3(dot(c.rgb, h), dot(c.rgb, h.zxy), dot(c.rgb, h.yzx));
    float grey = (max(max(rgb.r, rgb.g), rgb.b) + min(min(rgb.r, rgb.g), rgb.b)) * 0.5;
    rgb = clamp(mix(vec3(grey), rgb, 1.0 + v_saturationLightness.x), 0.0, white);
    float l = v_saturationLightness.y;
    rgb = l < 0.0 ? rgb * (1.0 + l) : mix(rgb, vec3(white), l);
    gl_FragColor = vec4(min(rgb + v_addColor.rgb * white, vec3(white)), c.a);
}
)";
}

std::string alphaTestBatchFrag(int slots)
{
    return std::string(batchVaryings) + fetchFunction(slots) + R"(
uniform float u_alphaValue;
void main()
{
    vec4 c = v_color * fetchTexture(v_texSlot, v_texCoord);
    if (c.a <= u_alphaValue)
        discard;
    gl_FragColor = c;
}
)";
}

} // namespace engine::shaders
