#pragma once
// Sources of the built-in shader programs; the vertex shaders are also the standard ones that
// custom fragment shaders are compiled with.

namespace engine::shaders {

// Position x projection x model-view; passes v_color and v_texCoord.
extern const char* const positionTextureColorVert;
// Position x projection only (vertices already in world space); passes v_color and v_texCoord.
extern const char* const positionTextureColorNoModelViewVert;
// v_color x the texture sample.
extern const char* const positionTextureColorFrag;
extern const char* const positionColorVert;
extern const char* const positionColorFrag;
// The luminance of the texture colour, tinted by v_color.
extern const char* const positionTextureGreyFrag;
// Distance-field text (distance in the texture's alpha) with a glow of colour v_effectColor.
extern const char* const distanceFieldGlowFrag;
// Transparent black wherever a texture coordinate lies outside [0, 1].
extern const char* const positionTextureUVFixFrag;

} // namespace engine::shaders
