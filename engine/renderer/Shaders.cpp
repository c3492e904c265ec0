#include "engine/renderer/Shaders.h"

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
