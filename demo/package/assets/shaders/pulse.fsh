// A shader sprite: the picture tinted towards u_tint by an amount that pulses with u_time
// (seconds), and u_strength (0 to 1) how far.
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform float u_time;
uniform float u_strength;
uniform vec4 u_tint;

void main()
{
    vec4 texel = texture2D(u_texture0, v_texCoord) * v_color;
    float amount = u_strength * (0.5 + 0.5 * sin(u_time * 6.2831853));
    gl_FragColor = vec4(mix(texel.rgb, u_tint.rgb * texel.a, amount), texel.a);
}
