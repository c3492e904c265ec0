/*
 * Gives rendering tests a headless GL view, a running scene and ways to check the pixels drawn.
 * GLTestView sets up the shared Director, and each stepFrame copies the finished frame into a
 * buffer that the pixel functions read, so a frame has to be stepped before a pixel is looked at.
 * The rest makes textures from colour functions, loads PNG files as RGBA bytes and compares
 * colours with a tolerance.
 */
#include "support/GLTest.h"

#include "engine/base/Ref.h"
#include "engine/director/Director.h"

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>

#include <string>

namespace testsupport {

GLTestView::GLTestView(int frameWidth, int frameHeight, float designWidth, float designHeight,
                       engine::ResolutionPolicy policy)
{
    _view = engine::GLView::createHeadless(frameWidth, frameHeight);
    if (!_view)
        return;
    _view->setDesignResolutionSize(designWidth, designHeight, policy);
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(_view);
    _scene = engine::Scene::create();
    director->runWithScene(_scene);
}

GLTestView::~GLTestView()
{
    // The Director goes first, then the autoreleased objects, and the view last, so that whatever
    // those objects clean up still happens while the view exists.
    engine::Director::destroyInstance();
    engine::AutoreleasePool::getInstance().clear();
    if (_view)
        _view->release();
}

void GLTestView::stepFrame(float dt)
{
    engine::Director::getInstance()->stepFrame(dt);
    if (_view)
        _pixels = _view->readPixels();
}

engine::Color4B GLTestView::pixelAtFrame(int x, int y) const
{
    const engine::Size frame = _view->getFrameSize();
    const int width = int(frame.width), height = int(frame.height);
    // The size check also catches a call before the first stepFrame, when the buffer is empty. The
    // test is marked as failed and goes on with a default colour.
    if (x < 0 || y < 0 || x >= width || y >= height || _pixels.size() < size_t(width) * size_t(height) * 4) {
        ADD_FAILURE() << "no pixel at frame (" << x << ", " << y << ")";
        return {};
    }
    // Four bytes per pixel, row after row: in a frame 4 wide, pixel (1, 2) starts at (2 * 4 + 1) *
    // 4 = 36.
    const uint8_t* p = _pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

engine::Color4B GLTestView::pixelAtDesign(float x, float y) const
{
    const engine::Rect viewport = _view->getViewportRect();
    const int frameX = int(std::floor(viewport.origin.x + x * _view->getScaleX()));
    const int fromBottom = int(std::floor(viewport.origin.y + y * _view->getScaleY()));
    // Design y counts up from the bottom, frame rows down from the top. With a frame 200 high, a
    // scale of 2 and no viewport offset, design y 10 is 20 from the bottom and so row 200 - 1 - 20
    // = 179.
    return pixelAtFrame(frameX, int(_view->getFrameSize().height) - 1 - fromBottom);
}

void GLTest::useView(int frameWidth, int frameHeight, float designWidth, float designHeight,
                     engine::ResolutionPolicy policy)
{
    // The old view must be gone before the new one is made: its destructor destroys the shared
    // Director, which would otherwise be the one just set up for the new view.
    _gl.reset();
    _gl = std::make_unique<GLTestView>(frameWidth, frameHeight, designWidth, designHeight, policy);
    // A fatal assertion leaves only this function, so a calling test carries on unless it checks
    // for the failure itself.
    ASSERT_TRUE(_gl->isReady()) << "no headless GL view";
}

engine::Texture2D* makeTexture(int width, int height, const std::function<engine::Color4B(int x, int y)>& pixel,
                               bool premultiplied)
{
    std::vector<uint8_t> data;
    data.reserve(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const engine::Color4B c = pixel(x, y);
            data.insert(data.end(), {c.r, c.g, c.b, c.a});
        }
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(data.data(), data.size(), engine::PixelFormat::RGBA8888, width, height,
                               premultiplied)) {
        // Nothing else holds the texture yet, so it is deleted directly. On success the pool takes
        // over the reference from new, and a caller who needs the texture after the pool is
        // cleared must retain it.
        delete texture;
        return nullptr;
    }
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

engine::Texture2D* makeSolidTexture(int width, int height, engine::Color4B color, bool premultiplied)
{
    return makeTexture(width, height, [color](int, int) { return color; }, premultiplied);
}

bool readPNG(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set between the two read calls: libpng converts to this format, and PNG_IMAGE_SIZE below is
    // computed from it. Width and height are written only after a complete read.
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

::testing::AssertionResult colorNear(const engine::Color4B& actual, const engine::Color4B& expected, int tolerance)
{
    // The tolerance is inclusive and applies to each channel alone: 100 against 103 passes with 3
    // and fails with 2.
    const auto near = [tolerance](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << ", " << int(actual.a) << ") is not near ("
                                         << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b)
                                         << ", " << int(expected.a) << ")";
}

::testing::AssertionResult rgbNear(const engine::Color4B& actual, const engine::Color4B& expected, int tolerance)
{
    // Both alphas are replaced by 255, so they cannot differ; a failure message therefore shows
    // 255 and not the real alpha.
    return colorNear({actual.r, actual.g, actual.b, 255}, {expected.r, expected.g, expected.b, 255}, tolerance);
}

} // namespace testsupport

namespace engine {
// GoogleTest finds this function through the colour's own namespace, so it has to stay in engine.
// The casts make the channels print as numbers rather than characters.
void PrintTo(const Color4B& color, std::ostream* out)
{
    *out << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}
}
