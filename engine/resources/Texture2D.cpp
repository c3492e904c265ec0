/*
 * Uploads pixels to an OpenGL ES 2.0 texture and owns the resulting GL name. Raw pixels and
 * decoded images both end in initWithData, which checks the size, replaces any earlier GL texture
 * and records dimensions, format and alpha state. The upload and filter methods leave texture 0
 * bound on the active unit, so a caller has to bind again before drawing. Deleting a texture that
 * has a name needs the GL context too.
 */
#include "engine/resources/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/resources/Image.h"

#include <vector>

namespace engine {

namespace {

struct GLFormat {
    GLenum format;
    GLenum type;
};

GLFormat glFormatOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8888: return {GL_RGBA, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB888: return {GL_RGB, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::RGBA4444: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case PixelFormat::RGB5A1: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    case PixelFormat::A8: return {GL_ALPHA, GL_UNSIGNED_BYTE};
    case PixelFormat::I8: return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case PixelFormat::AI88: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    }
    return {GL_RGBA, GL_UNSIGNED_BYTE};
}

// Works on a copy, so the source image keeps its straight alpha. A red of 200 at alpha 128 becomes
// about 100.
std::vector<uint8_t> premultiplied(const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> out(rgba);
    premultiplyRGBA(out.data(), out.size());
    return out;
}

} // namespace

Texture2D::~Texture2D() { releaseName(); }

void Texture2D::releaseName()
{
    // Clearing the name makes a repeated call do nothing, so both initWithData and the destructor
    // can call this.
    if (_name) {
        glDeleteTextures(1, &_name);
        _name = 0;
    }
}

Texture2D* Texture2D::createWithData(const void* data, size_t length, PixelFormat format, int width, int height)
{
    auto* texture = new Texture2D();
    if (!texture->initWithData(data, length, format, width, height)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool Texture2D::initWithData(const void* data, size_t length, PixelFormat format, int width, int height,
                             bool premultipliedAlpha)
{
    // Null data passes this check, and GL then allocates storage with undefined contents.
    const size_t needed = bytesForPixels(format, width, height);
    if (needed == 0 || (data && length < needed)) {
        log("<Texture2D> bad pixel data: %zu bytes for %dx%d", length, width, height);
        return false;
    }
    // Comes after the check, so a rejected call leaves the earlier texture and its fields as they
    // were.
    releaseName();
    const GLFormat gl = glFormatOf(format);
    // Rows are tightly packed. An RGB888 row 3 pixels wide holds 9 bytes, but with alignment 4 GL
    // would step 12 and read beyond the data.
    glPixelStorei(GL_UNPACK_ALIGNMENT, bitsPerPixel(format) >= 32 ? 4 : 1);
    glGenTextures(1, &_name);
    glBindTexture(GL_TEXTURE_2D, _name);
    // Core ES 2.0 samples sizes that are not powers of two only with edge clamping and no mipmaps.
    // The default minifying filter expects mipmaps, and just level 0 is uploaded here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), width, height, 0, gl.format, gl.type, data);
    glBindTexture(GL_TEXTURE_2D, 0);
    _pixelsWide = width;
    _pixelsHigh = height;
    _format = format;
    _premultipliedAlpha = premultipliedAlpha;
    return true;
}

bool Texture2D::initWithImage(const Image& image)
{
    const auto& pixels = image.getData();
    if (image.getPixelFormat() == PixelFormat::RGBA8888 && !image.hasPremultipliedAlpha()) {
        // Has to outlive the upload; glTexImage2D copies the pixels before it returns.
        const auto converted = premultiplied(pixels);
        return initWithData(converted.data(), converted.size(), PixelFormat::RGBA8888, image.getWidth(),
                            image.getHeight(), true);
    }
    return initWithData(pixels.data(), pixels.size(), image.getPixelFormat(), image.getWidth(),
                        image.getHeight(), image.hasPremultipliedAlpha());
}

bool Texture2D::hasAlpha() const
{
    // Judged by format alone, so a fully opaque RGBA8888 texture still counts as having alpha.
    switch (_format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::A8:
    case PixelFormat::AI88: return true;
    default: return false;
    }
}

void Texture2D::setAntiAliasTexParameters()
{
    // Filters belong to the bound texture object. A later initWithData makes a new object and goes
    // back to linear.
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Texture2D::setAliasTexParameters()
{
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace engine
