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
varying vec3 v_hsl;
)";

const char* const hslFunctions = R"(
vec3 rgbToHsl(vec3 c)
{
    float high = max(max(c.r, c.g), c.b);
    float low = min(min(c.r, c.g), c.b);
    float l = (high + low) * 0.5;
    float d = high - low;
    if (d < 0.00001)
        return vec3(0.0, 0.0, l);
    float s = l > 0.5 ? d / (2.0 - high - low) : d / (high + low);
    float h;
    if (high == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    else if (high == c.g)
        h = (c.b - c.r) / d + 2.0;
    else
        h = (c.r - c.g) / d + 4.0;
    return vec3(h / 6.0, s, l);
}
float hueToRgb(float p, float q, float t)
{
    t = fract(t);
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
vec3 hslToRgb(vec3 hsl)
{
    if (hsl.y <= 0.0)
        return vec3(hsl.z);
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hueToRgb(p, q, hsl.x + 1.0 / 3.0), hueToRgb(p, q, hsl.x), hueToRgb(p, q, hsl.x - 1.0 / 3.0));
}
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
        source += "    v_addColor = a_addColor;\n    v_hsl = a_hsl;\n";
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
    // The additive colour's alpha says whether colours are premultiplied: then HSL works on the
    // colour divided by alpha, and the added colour is scaled by the coverage and kept within it.
    return std::string(batchVaryings) + tintVaryings + fetchFunction(slots) + hslFunctions + R"(
void main()
{
    vec4 c = v_color * fetchTexture(v_texSlot, v_texCoord);
    float cover = v_addColor.a > 0.5 ? c.a : 1.0;
    if (v_hsl != vec3(0.0) && c.a > 0.0) {
        vec3 hsl = rgbToHsl(c.rgb / cover);
        hsl.x = fract(hsl.x + v_hsl.x / 360.0);
        hsl.yz = clamp(hsl.yz + v_hsl.yz, 0.0, 1.0);
        c.rgb = hslToRgb(hsl) * cover;
    }
    c.rgb = min(c.rgb + v_addColor.rgb * cover, vec3(cover));
    gl_FragColor = c;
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
