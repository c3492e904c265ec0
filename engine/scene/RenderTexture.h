#pragma once
// An off-screen picture to draw nodes into (begin, visit, end), shown through its own sprite and
// readable or savable as PNG. Its units are texture pixels, origin at the lower-left corner.

#include "engine/resources/PixelFormat.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace engine {

class RenderTexture : public Node {
public:
    // depthStencilFormat: 0 for none, else a renderbuffer format (GL_DEPTH_COMPONENT16, ...).
    static RenderTexture* create(int width, int height, PixelFormat format = PixelFormat::RGBA8888,
                                 GLenum depthStencilFormat = 0);
    ~RenderTexture() override;
    bool initWithWidthAndHeight(int width, int height, PixelFormat format, GLenum depthStencilFormat);

    // What is visited until end() draws into the texture, in drawing order. Outside a frame
    // (during an update, a script call) it is drawn when end() is called.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    void end();
    // beginWithClear + end.
    void clear(float r, float g, float b, float a);

    // Shows the texture upright (flipped vertically, since GL rows run bottom-up); drawn when the
    // render texture is visited, centred on its position.
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    Texture2D* getTexture() const { return _texture; }

    // The content as RGBA rows, top row first (what is drawn so far).
    std::vector<uint8_t> readPixels();
    // False and a log line when the file cannot be written.
    bool saveToFile(const std::string& path);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

private:
    void beginTarget(GLbitfield clearFlags, const Color4F& color, float depth, int stencil);
    void flushOutsideFrame();

    Texture2D* _texture = nullptr;
    Sprite* _sprite = nullptr;
    GLuint _framebuffer = 0;
    GLuint _depthStencilBuffer = 0;
    bool _hasDepth = false;
    bool _hasStencil = false;
    int _width = 0, _height = 0;
    bool _begun = false;
};

} // namespace engine
