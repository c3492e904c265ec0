#pragma once
// Headless drawing for tests: a GLView on the director with a running scene, deterministic frames
// and the drawn pixels read back at frame or design coordinates.

#include "engine/base/Geometry.h"
#include "engine/platform/GLView.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Opaque colours the drawing tests paint and expect.
namespace colors {
inline constexpr engine::Color4B kRed{255, 0, 0, 255};
inline constexpr engine::Color4B kGreen{0, 255, 0, 255};
inline constexpr engine::Color4B kBlue{0, 0, 255, 255};
inline constexpr engine::Color4B kWhite{255, 255, 255, 255};
inline constexpr engine::Color4B kBlack{0, 0, 0, 255};
} // namespace colors

class GLTestView {
public:
    // A frame of frameWidth x frameHeight pixels showing a design area of designWidth x
    // designHeight units with the policy.
    GLTestView(int frameWidth, int frameHeight, float designWidth, float designHeight,
               engine::ResolutionPolicy policy = engine::ResolutionPolicy::NO_BORDER);
    // Tears the director down (scene, renderer, programs, view).
    ~GLTestView();
    GLTestView(const GLTestView&) = delete;
    GLTestView& operator=(const GLTestView&) = delete;

    bool isReady() const { return _view != nullptr; }
    engine::GLView* view() const { return _view; }
    engine::Scene* scene() const { return _scene; }

    // One director frame; the drawn frame is read back for the pixel queries.
    void stepFrame(float dt = 1.0f / 30);
    // The last stepped frame: RGBA rows, top row first.
    const std::vector<uint8_t>& framePixels() const { return _pixels; }
    // Frame pixels, origin at the top-left corner.
    engine::Color4B pixelAtFrame(int x, int y) const;
    // Design units, origin at the lower-left corner of the design area (the engine's space).
    engine::Color4B pixelAtDesign(float x, float y) const;

private:
    engine::GLView* _view = nullptr;
    engine::Scene* _scene = nullptr;
    std::vector<uint8_t> _pixels;
};

// A fixture with a headless view; the frame defaults to 200 x 150 pixels showing as many design
// units. Tests that need another size call useView().
class GLTest : public ::testing::Test {
protected:
    void SetUp() override { useView(200, 150, 200, 150); }
    void TearDown() override { _gl.reset(); }

    void useView(int frameWidth, int frameHeight, float designWidth, float designHeight,
                 engine::ResolutionPolicy policy = engine::ResolutionPolicy::NO_BORDER);
    GLTestView& gl() { return *_gl; }
    engine::Scene* scene() { return _gl->scene(); }
    void stepFrame(float dt = 1.0f / 30) { _gl->stepFrame(dt); }
    engine::Color4B pixelAtDesign(float x, float y) const { return _gl->pixelAtDesign(x, y); }
    engine::Color4B pixelAtFrame(int x, int y) const { return _gl->pixelAtFrame(x, y); }

private:
    std::unique_ptr<GLTestView> _gl;
};

// An autoreleased RGBA texture with nearest filtering; pixel(x, y) counts from the top-left.
engine::Texture2D* makeTexture(int width, int height, const std::function<engine::Color4B(int x, int y)>& pixel,
                               bool premultiplied = false);
engine::Texture2D* makeSolidTexture(int width, int height, engine::Color4B color, bool premultiplied = false);

// Decodes an RGBA or RGB PNG file into RGBA rows, top row first; false when it is not one.
bool readPNG(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height);

// Two colours differ by at most tolerance in every channel.
::testing::AssertionResult colorNear(const engine::Color4B& actual, const engine::Color4B& expected,
                                     int tolerance = 2);
// The same for red, green and blue only: what a drawn frame shows (its alpha is a by-product of
// blending and never shown).
::testing::AssertionResult rgbNear(const engine::Color4B& actual, const engine::Color4B& expected,
                                   int tolerance = 2);

} // namespace testsupport

namespace engine {
// Test output: "(r, g, b, a)".
void PrintTo(const Color4B& color, std::ostream* out);
}
