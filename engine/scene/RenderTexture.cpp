/*
 * Owns a framebuffer whose colour attachment is a texture, and redirects the renderer's commands
 * into it. A begin call pushes a render target, nodes visited afterwards queue their drawing for
 * it, and end pops it; outside a frame, end also renders the queue at once. Clearing is an empty
 * begin and end pair, and reading back flushes what it can before binding the framebuffer. The
 * result is shown by a sprite that is held by reference and visited from draw, not added as a
 * child.
 */
#include "engine/scene/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/Renderer.h"

#include <GLES2/gl2ext.h>


namespace engine {

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format, GLenum depthStencilFormat)
{
    auto* texture = new RenderTexture();
    return autoreleaseIfInitialized(texture, texture->initWithWidthAndHeight(width, height, format, depthStencilFormat));
}

// A zero name or null pointer means that part was never created, so an object whose initialisation
// stopped halfway can be destroyed too.
RenderTexture::~RenderTexture()
{
    if (_sprite)
        _sprite->release();
    if (_texture)
        _texture->release();
    if (_framebuffer)
        glDeleteFramebuffers(1, &_framebuffer);
    if (_depthStencilBuffer)
        glDeleteRenderbuffers(1, &_depthStencilBuffer);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format, GLenum depthStencilFormat)
{
    if (!Node::init() || width <= 0 || height <= 0) {
        log("<RenderTexture> bad size %dx%d", width, height);
        return false;
    }
    _width = width;
    _height = height;
    _texture = new Texture2D();
    // What is drawn with the engine's blending is premultiplied.
    if (!_texture->initWithData(nullptr, 0, format, width, height, true))
        return false;
    // Remembers the current binding instead of assuming framebuffer 0, since another target may be
    // bound while this one is set up.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    if (depthStencilFormat) {
        glGenRenderbuffers(1, &_depthStencilBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthStencilBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // GL_DEPTH24_STENCIL8_OES sets both flags, and the one renderbuffer is then attached
        // twice, as OpenGL ES 2 has no combined attachment point. GL_DEPTH_COMPONENT16 sets only
        // the depth flag.
        _hasDepth = depthStencilFormat != GL_STENCIL_INDEX8;
        _hasStencil = depthStencilFormat == GL_STENCIL_INDEX8 || depthStencilFormat == GL_DEPTH24_STENCIL8_OES;
        if (_hasDepth)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
        if (_hasStencil)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    }
    // The status is read while the new framebuffer is still bound; the old binding comes back
    // before the result is tested, so the failure path restores it as well.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("<RenderTexture> the framebuffer is not complete (0x%04X)", unsigned(status));
        return false;
    }
    // Start from transparent black rather than whatever the driver left in the memory.
    clear(0, 0, 0, 0);
    auto* sprite = Sprite::createWithTexture(_texture);
    if (!sprite)
        return false;
    sprite->setFlippedY(true);
    setSprite(sprite);
    GC_CHECK_GL_ERROR_DEBUG();
    return true;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    if (sprite == _sprite)
        return;
    // Retaining the new sprite before releasing the old one keeps it alive even if the old one
    // held its last other reference.
    if (sprite)
        sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
}

void RenderTexture::beginTarget(GLbitfield clearFlags, const Color4F& color, float depth, int stencil)
{
    if (_begun) {
        log("<RenderTexture> begin: already begun");
        return;
    }
    RenderTarget target;
    target.framebuffer = _framebuffer;
    target.width = _width;
    target.height = _height;
    // One unit is one texel: in a 256 x 128 texture, x runs from 0 to 256 and y from 0 to 128,
    // starting at the lower-left corner.
    target.projection = Mat4::orthographic(0, float(_width), 0, float(_height), -1024, 1024);
    target.clearFlags = clearFlags;
    target.clearColor = color;
    target.clearDepth = depth;
    target.clearStencil = stencil;
    Director::getInstance()->getRenderer()->pushRenderTarget(target);
    _begun = true;
}

// Without clear flags, new drawing goes over what the texture already holds.
void RenderTexture::begin() { beginTarget(0, Color4F(), 1, 0); }

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    beginTarget(GL_COLOR_BUFFER_BIT, Color4F(r, g, b, a), 1, 0);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil)
{
    // Depth and stencil join the clear only if such a buffer is attached; otherwise those two
    // arguments have no effect.
    GLbitfield flags = GL_COLOR_BUFFER_BIT;
    if (_hasDepth)
        flags |= GL_DEPTH_BUFFER_BIT;
    if (_hasStencil)
        flags |= GL_STENCIL_BUFFER_BIT;
    beginTarget(flags, Color4F(r, g, b, a), depth, stencil);
}

void RenderTexture::end()
{
    if (!_begun) {
        log("<RenderTexture> end without begin");
        return;
    }
    _begun = false;
    // Popping has to come before the flush, which renders only when no target is left on the
    // stack.
    Director::getInstance()->getRenderer()->popRenderTarget();
    flushOutsideFrame();
}

void RenderTexture::flushOutsideFrame()
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    // With nested targets the inner end still finds a depth of at least 1 and leaves the queue
    // alone, so the outermost end draws everything in order. Inside a frame the commands stay
    // queued.
    if (!renderer->isInFrame() && renderer->getRenderTargetDepth() == 0)
        renderer->render();
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

std::vector<uint8_t> RenderTexture::readPixels()
{
    // Brings pending drawing into the picture first. Inside a frame, or between begin and end,
    // nothing is flushed and the pixels show only what has already been rendered.
    flushOutsideFrame();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    auto pixels = GLView::readFramebufferPixels(_width, _height);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return pixels;
}

bool RenderTexture::saveToFile(const std::string& path)
{
    return FrameCapture::writePNG(path, readPixels(), _width, _height);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The sprite has no parent, so this node's transform is passed to it as the parent transform.
    if (_sprite)
        _sprite->visit(renderer, transform, flags);
}

} // namespace engine
