#include "support/GLTest.h"

#include "engine/base/Ref.h"
#include "engine/director/Director.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>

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
    if (x < 0 || y < 0 || x >= width || y >= height || _pixels.size() < size_t(width) * size_t(height) * 4) {
        ADD_FAILURE() << "no pixel at frame (" << x << ", " << y << ")";
        return {};
    }
    const uint8_t* p = _pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

engine::Color4B GLTestView::pixelAtDesign(float x, float y) const
{
    const engine::Rect viewport = _view->getViewportRect();
    const int frameX = int(std::floor(viewport.origin.x + x * _view->getScaleX()));
    const int fromBottom = int(std::floor(viewport.origin.y + y * _view->getScaleY()));
    return pixelAtFrame(frameX, int(_view->getFrameSize().height) - 1 - fromBottom);
}

void GLTest::useView(int frameWidth, int frameHeight, float designWidth, float designHeight,
                     engine::ResolutionPolicy policy)
{
    _gl.reset();
    _gl = std::make_unique<GLTestView>(frameWidth, frameHeight, designWidth, designHeight, policy);
    ASSERT_TRUE(_gl->isReady()) << "no headless GL view";
}

::testing::AssertionResult colorNear(const engine::Color4B& actual, const engine::Color4B& expected, int tolerance)
{
    const auto near = [tolerance](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << ", " << int(actual.a) << ") is not near ("
                                         << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b)
                                         << ", " << int(expected.a) << ")";
}

} // namespace testsupport

namespace engine {
void PrintTo(const Color4B& color, std::ostream* out)
{
    *out << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}
}
