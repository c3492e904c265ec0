// Hue, saturation and lightness adjustment. A template: the three float placeholders below are
// filled, in order, with the hue shift in degrees and the saturation and lightness offsets
// (-1 to 1) before the shader is compiled.
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;

const float hueShift = %f;
const float saturationOffset = %f;
const float lightnessOffset = %f;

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

float hueToChannel(float p, float q, float t)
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
    if (hsl.y < 0.00001)
        return vec3(hsl.z);
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hueToChannel(p, q, hsl.x + 1.0 / 3.0), hueToChannel(p, q, hsl.x), hueToChannel(p, q, hsl.x - 1.0 / 3.0));
}

void main()
{
    vec4 texel = texture2D(u_texture0, v_texCoord) * v_color;
    if (texel.a <= 0.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    // Adjusted on the straight colour, then premultiplied again.
    vec3 hsl = rgbToHsl(texel.rgb / texel.a);
    hsl.x = fract(hsl.x + hueShift / 360.0);
    hsl.y = clamp(hsl.y + saturationOffset, 0.0, 1.0);
    hsl.z = clamp(hsl.z + lightnessOffset, 0.0, 1.0);
    gl_FragColor = vec4(hslToRgb(hsl) * texel.a, texel.a);
}
