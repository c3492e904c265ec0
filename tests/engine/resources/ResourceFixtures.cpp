/*
 * Builds small zip, PNG, JPEG, PVR and CCZ inputs in code for the resource tests. The picture and
 * container encoders return their bytes in a std::string, which a test can write to a file or
 * serve from a pack; writeZip goes straight to disk instead. Compression is left to libzip,
 * libpng, libjpeg and zlib, while the PVR and CCZ headers are laid down field by field through
 * appendLE32 and appendBE. rgbaPixels2x2 gives the raw pixels behind rgbaPNG2x2, so decoded data
 * can be compared with its source.
 */
#include "ResourceFixtures.h"

#include <jpeglib.h>
#include <png.h>
#include <zip.h>
#include <zlib.h>


#include <cstring>

namespace resfixtures {

bool writeZip(const std::string& path, const std::map<std::string, std::string>& entries)
{
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at the path, so old entries don't mix with the new
    // ones.
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the bytes owned by the map. libzip reads them in zip_close, so the
        // entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add takes over the source only when it succeeds, so here it still has to be
            // freed. zip_discard then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::string asString(const engine::Data& data) { return std::string(data.begin(), data.end()); }

// from + count must not exceed data.size().
std::string asString(const std::vector<uint8_t>& data, size_t from, size_t count)
{
    return std::string(data.begin() + long(from), data.begin() + long(from + count));
}

void resetResourceSingletons() { engine::FileUtils::destroyInstance(); }

engine::GLView* createTestView()
{
    return engine::GLView::createHeadless(16, 16);
}

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Lowest byte first, whatever the host byte order: 52 becomes 34 00 00 00 in hex.
void appendLE32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

// Highest byte first: the value 2 in 2 bytes becomes 00 02. bytes must not exceed 4, the width of
// v.
void appendBE(std::string& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char(v >> (8 * i)));
}

} // namespace

std::string encodePNG(const PngLayout& layout)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole triples: 7 bytes give two entries and the seventh is ignored. Writing i + 2
    // instead of size - 2 keeps an empty palette from wrapping round.
    for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
    png_color_16 grey{};
    if (layout.transparentGrey) {
        grey.gray = *layout.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // The stride comes from the data, so depths below 8 bits need no special case: 16 bytes over 2
    // rows give 8 per row. height must not be zero.
    const size_t rowBytes = layout.rows.size() / size_t(layout.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.rows.data() + size_t(y) * rowBytes));
    // Adam7 passes over the picture several times, so libpng needs the pointers to all rows at
    // once.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself. Pointer and size are final only after
    // jpeg_finish_compress, and the buffer is then freed here.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // that is set afterwards.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the row
        // index: row 2 of an 8-pixel RGB picture starts at byte 2 * 24 = 48.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

// The header is thirteen 4-byte fields, the "PVR!" tag included, which gives the 52 written first.
// Height goes before width.
std::string pvrVersion2(uint32_t formatCode, int width, int height, const std::string& pixels)
{
    std::string out;
    appendLE32(out, 52);
    appendLE32(out, uint32_t(height));
    appendLE32(out, uint32_t(width));
    appendLE32(out, 0);          // mipmaps
    appendLE32(out, formatCode); // flags: the pixel format in the low byte
    appendLE32(out, uint32_t(pixels.size()));
    for (int i = 0; i < 5; ++i)
        appendLE32(out, 0); // bpp and channel masks
    out += "PVR!";
    appendLE32(out, 1);
    return out + pixels;
}

std::string pvrVersion3(uint64_t pixelFormat, int width, int height, const std::string& pixels, uint32_t flags,
                        const std::string& metadata)
{
    std::string out;
    appendLE32(out, 0x03525650);
    appendLE32(out, flags);
    // The 64-bit format is written low half first, as one little-endian value would be.
    appendLE32(out, uint32_t(pixelFormat));
    appendLE32(out, uint32_t(pixelFormat >> 32));
    appendLE32(out, 0); // colour space
    appendLE32(out, 0); // channel type
    appendLE32(out, uint32_t(height));
    appendLE32(out, uint32_t(width));
    appendLE32(out, 1); // depth
    appendLE32(out, 1); // surfaces
    appendLE32(out, 1); // faces
    appendLE32(out, 1); // mipmaps
    appendLE32(out, uint32_t(metadata.size()));
    return out + metadata + pixels;
}

// A 16-byte big-endian header followed by the zlib stream. A statedLength that differs from
// inner.size() yields a file whose header disagrees with its contents.
std::string ccz(const std::string& inner, std::optional<uint32_t> statedLength, uint16_t type)
{
    uLongf packedSize = compressBound(uLong(inner.size()));
    std::string packed(packedSize, '\0');
    // packedSize goes in as the capacity and comes back as the length used; the resize below cuts
    // off the unused tail.
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(inner.data()),
             uLong(inner.size()));
    packed.resize(packedSize);
    std::string out = "CCZ!";
    appendBE(out, type, 2);
    appendBE(out, 2, 2); // version
    appendBE(out, 0, 4); // reserved
    appendBE(out, statedLength.value_or(uint32_t(inner.size())), 4);
    return out + packed;
}

std::vector<uint8_t> rgbaPixels2x2()
{
    return {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
}

std::string rgbaPNG2x2()
{
    PngLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.rows = rgbaPixels2x2();
    return encodePNG(layout);
}

} // namespace resfixtures
