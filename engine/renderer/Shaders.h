#pragma once
// Sources of the built-in shader programs; the vertex shaders are also the standard ones that
// custom fragment shaders are compiled with.

#include <string>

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

// The renderer's batch programs. The vertex shaders read its batch vertices (world space, with
// the texture slot; the tinted one also additive colour and hue/saturation/lightness); the
// fragment shaders sample u_texture0..u_texture(slots-1) by the slot.
std::string batchVert(bool tinted);
std::string batchFrag(int slots);
std::string tintedBatchFrag(int slots);
// Discards pixels with alpha at or below u_alphaValue (stencil masks).
std::string alphaTestBatchFrag(int slots);

} // namespace engine::shaders
