/*
 * Writes RGBA pictures, or the current frame of a view, to PNG files. Calls end in the writePNG
 * overload that takes a pointer and a length, which checks the input, encodes through libpng and
 * removes the file again if anything fails. Rows are expected top first and tightly packed, as
 * GLView reads them back.
 */
#include "engine/renderer/FrameCapture.h"

#include "engine/base/Log.h"
#include "engine/platform/GLView.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace engine {

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp; nothing with a destructor may live in this frame.
bool encode(FILE* file, const uint8_t* rgba, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a later libpng error jumps back here with another value, and the
    // structures are released.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba + size_t(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool FrameCapture::writePNG(const std::string& path, const uint8_t* rgba, size_t length, int width, int height)
{
    // The buffer must hold 4 bytes per pixel, so a 2 x 2 picture needs at least 16; extra bytes
    // are ignored.
    if (!rgba || width <= 0 || height <= 0 || length < size_t(width) * size_t(height) * 4) {
        log("<FrameCapture> no picture to write to %s", path.c_str());
        return false;
    }
    // Opening empties an existing file, so a failure further down also loses the former picture.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        log("<FrameCapture> cannot open %s", path.c_str());
        return false;
    }
    const bool encoded = encode(file.get(), rgba, width, height);
    // Closing writes out buffered data, so a full disk may show only here. release() keeps
    // FileCloser from closing the file a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (!encoded || !closed) {
        // A cut-off file would look like a picture to whoever opens it next.
        std::remove(path.c_str());
        log("<FrameCapture> cannot write %s", path.c_str());
        return false;
    }
    return true;
}

bool FrameCapture::writePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    return writePNG(path, rgba.data(), rgba.size(), width, height);
}

// Needs the view's context to be current, because readPixels reads from it.
bool FrameCapture::captureFrame(const GLView& view, const std::string& path)
{
    const Size size = view.getFrameSize();
    return writePNG(path, view.readPixels(), int(size.width), int(size.height));
}

} // namespace engine
