/*
 * Gives the bit size of each pixel format and the byte size of a tightly packed image.
 */
#pragma once
// Texture pixel formats and their sizes.

#include <cstddef>

namespace engine {

enum class PixelFormat { RGBA8888, RGB888, RGB565, RGBA4444, RGB5A1, A8, I8, AI88 };

constexpr size_t bitsPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8888: return 32;
    case PixelFormat::RGB888: return 24;
    case PixelFormat::RGB565:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::AI88: return 16;
    case PixelFormat::A8:
    case PixelFormat::I8: return 8;
    }
    return 0;
}

// Sides of zero or less give 0. A 100 by 50 RGB565 image takes 100 * 50 * 16 / 8 = 10000 bytes.
constexpr size_t bytesForPixels(PixelFormat format, int width, int height)
{
    return width <= 0 || height <= 0 ? 0 : size_t(width) * size_t(height) * bitsPerPixel(format) / 8;
}

} // namespace engine
