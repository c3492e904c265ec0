// A round light: inside radius r around the centre c (texture pixels, origin at the lower-left)
// the picture is multiplied by brightColor, fading to darkColor at the edge and beyond.
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform vec2 texSize;
uniform float r;
uniform vec2 c;
uniform vec4 brightColor;
uniform vec4 darkColor;

void main()
{
    vec4 texel = texture2D(u_texture0, v_texCoord) * v_color;
    float d = distance(v_texCoord * texSize, c);
    float k = smoothstep(0.0, max(r, 0.0001), d);
    vec4 ratio = mix(brightColor, darkColor, k);
    gl_FragColor = vec4(min(texel.rgb * ratio.rgb, vec3(texel.a)), texel.a * ratio.a);
}
