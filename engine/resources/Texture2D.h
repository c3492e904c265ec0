#pragma once
// A picture uploaded to the GPU as an OpenGL ES 2.0 texture.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/resources/PixelFormat.h"

#include <GLES2/gl2.h>

#include <string>

namespace engine {

class Image;

class Texture2D : public Ref {
public:
    Texture2D() = default;
    ~Texture2D() override;

    // Autoreleased texture from tightly packed pixels, or null.
    static Texture2D* createWithData(const void* data, size_t length, PixelFormat format, int width, int height);
    bool initWithData(const void* data, size_t length, PixelFormat format, int width, int height,
                      bool premultipliedAlpha = false);
    // Uploads the image; straight alpha of RGBA8888 pixels is premultiplied on the way.
    bool initWithImage(const Image& image);

    GLuint getName() const { return _name; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSize() const { return Size(float(_pixelsWide), float(_pixelsHigh)); }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return _premultipliedAlpha; }
    bool hasAlpha() const;

    // Linear filtering (default) or nearest-neighbour.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // The key the texture cache knows it by (empty for textures made by code).
    const std::string& getKey() const { return _key; }
    void setKey(std::string key) { _key = std::move(key); }
    // Approximate GPU memory in bytes.
    size_t getByteSize() const { return bytesForPixels(_format, _pixelsWide, _pixelsHigh); }

private:
    void releaseName();

    GLuint _name = 0;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    bool _premultipliedAlpha = false;
    std::string _key;
};

} // namespace engine
