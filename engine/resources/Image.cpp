/*
 * Turns PNG, JPEG and PVR data, the last plain or wrapped as CCZ, into one tightly packed pixel
 * buffer. The first bytes of the data choose the decoder, not the file name. The PNG and JPEG
 * libraries report errors by longjmp, so each runs in a free function that works on a job struct
 * owned by its caller and writes straight into the image's buffer; size and format are set only
 * once that succeeds. PVR data is parsed by hand, and CCZ is inflated first and then takes the PVR
 * path. A failure is logged and leaves the image empty.
 */
#include "engine/resources/Image.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace engine {

namespace {

// No texture can be larger; refusing bigger pictures bounds what a header can make us allocate.
constexpr uint32_t kMaxSide = 16384;
// zlib cannot compress better than about 1032:1, so a claimed length beyond that is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;
// 16384 * 16384 * 4 is 1 GiB of pixels; the extra 4096 bytes leave room for what precedes them, as
// inflated data still carries its PVR header.
constexpr uint64_t kMaxInflatedBytes = uint64_t(kMaxSide) * kMaxSide * 4 + 4096;

// Read by decodePVRv2 alone, since version-3 files carry their own flag. Atomic, so it may be set
// while other threads decode.
std::atomic<bool> g_pvrPremultiplied{false};

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters:
// 50 56 52 03 reads as 0x03525650. The caller checks that four bytes exist.
uint32_t readLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t readLE64(const uint8_t* p) { return uint64_t(readLE32(p)) | uint64_t(readLE32(p + 4)) << 32; }
uint16_t readBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t readBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool sideOk(uint32_t width, uint32_t height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

// ---- PNG ----

struct PngJob {
    const uint8_t* data = nullptr;
    size_t length = 0;
    // Never exceeds length, so the subtraction in pngRead cannot wrap.
    size_t offset = 0;
    char message[160] = "";
    int width = 0, height = 0, channels = 0;
    // Points at the image's own _data; what a failed decode leaves there is cleared by
    // Image::fail.
    std::vector<uint8_t>* pixels = nullptr;
    // Lives in the job, not in runPng, because longjmp would skip the vector's destructor there.
    std::vector<png_bytep> rows;
};

// Called by libpng whenever it wants bytes. It must deliver exactly count of them, so a short file
// ends in png_error, which does not return.
void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (count > job->length - job->offset)
        png_error(png, "truncated data");
    std::memcpy(out, job->data + job->offset, count);
    job->offset += count;
}

// libpng requires that its error handler not return. The text is copied into the job first,
// because the png struct is destroyed right after the jump.
[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Keep C++ objects out of this frame: longjmp lands here, and only the job (the caller's) is touched.
bool runPng(PngJob& job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    // Both pointers are set before this point and not changed until the final destroy, so they
    // still hold good values after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, pngRead);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    // These describe the file as stored. The steps below turn every variant into 8-bit RGB or
    // RGBA: a 4-bit palette picture with a tRNS chunk comes out with 4 channels, a 1-bit grey one
    // without it with 3.
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Has to be requested before png_read_update_info settles the conversions; png_read_image then
    // merges the passes of an interlaced file into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Channels and row bytes are asked for only after png_read_update_info, so they describe the
    // converted output and not the file.
    job.width = int(png_get_image_width(png, info));
    job.height = int(png_get_image_height(png, info));
    job.channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if ((job.channels != 3 && job.channels != 4) || rowBytes != size_t(job.width) * job.channels)
        png_error(png, "unexpected pixel layout");
    // The failure is carried out of the handler in a flag, because png_error jumps and a longjmp
    // must not leave a catch block.
    bool allocated = true;
    try {
        job.pixels->resize(rowBytes * size_t(job.height));
        job.rows.resize(size_t(job.height));
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated)
        png_error(png, "out of memory");
    // These pointers stay valid because the pixel vector is not resized again.
    for (int y = 0; y < job.height; ++y)
        job.rows[size_t(y)] = job.pixels->data() + size_t(y) * rowBytes;
    png_read_image(png, job.rows.data());
    // Reads the chunks after the pixels too, so a file cut off behind its picture data is also
    // refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG ----

struct JpegErrors {
    // Must stay the first member: the callbacks get only cinfo->err and cast that pointer back to
    // JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Set by jpegEmitMessage, which returns to libjpeg normally; runJpeg has to test it itself.
    bool corrupt;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings that mean the data is damaged (libjpeg would fill the picture with grey and go on).
bool isCorruptionWarning(int code)
{
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC: return true;
    default: return false;
    }
}

// Negative levels are warnings, the others trace output. Only the first corruption message is
// kept, as later ones tend to follow from it.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level < 0 && !errors->corrupt && isCorruptionWarning(cinfo->err->msg_code)) {
        errors->corrupt = true;
        cinfo->err->format_message(cinfo, errors->message);
    }
}

// Replaces the libjpeg default, which prints to stderr.
void jpegOutputMessage(j_common_ptr) {}

struct JpegJob {
    const uint8_t* data = nullptr;
    size_t length = 0;
    JpegErrors errors{};
    int width = 0, height = 0;
    std::vector<uint8_t>* pixels = nullptr;
};

// For refusals decided here and not by libjpeg: nothing has jumped, so the decoder must be
// released by hand. Returns false so that callers can return its result.
bool failJpeg(jpeg_decompress_struct& cinfo, JpegJob& job, const char* reason)
{
    std::snprintf(job.errors.message, sizeof job.errors.message, "%s", reason);
    jpeg_destroy_decompress(&cinfo);
    return false;
}

// As with PNG, longjmp lands in this frame, whose only state lives in cinfo and the caller's job.
bool runJpeg(JpegJob& job)
{
    jpeg_decompress_struct cinfo;
    // jpeg_std_error fills in every handler, format_message included, so the three replacements
    // must come after it.
    cinfo.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = jpegErrorExit;
    job.errors.manager.emit_message = jpegEmitMessage;
    job.errors.manager.output_message = jpegOutputMessage;
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.length));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg has no conversion from these two to RGB.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        return failJpeg(cinfo, job, "CMYK pictures are not supported");
    // Tested before decompression starts and before the pixels are allocated, so the header alone
    // cannot demand a huge buffer.
    if (!sideOk(cinfo.image_width, cinfo.image_height))
        return failJpeg(cinfo, job, "picture too large");
    // Goes between reading the header, which sets the default, and starting. Greyscale files are
    // expanded to three channels as well, so one output layout is enough.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3)
        return failJpeg(cinfo, job, "unexpected pixel layout");
    job.width = int(cinfo.output_width);
    job.height = int(cinfo.output_height);
    const size_t rowBytes = size_t(job.width) * 3;
    bool allocated = true;
    try {
        job.pixels->resize(rowBytes * size_t(job.height));
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated)
        return failJpeg(cinfo, job, "out of memory");
    // When the data runs out, libjpeg only warns and invents the remaining rows; the flag ends the
    // loop at the first such warning.
    while (cinfo.output_scanline < cinfo.output_height && !job.errors.corrupt) {
        JSAMPROW row = job.pixels->data() + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // jpeg_finish_decompress is skipped here because it raises an error while rows are still
    // unread.
    if (job.errors.corrupt) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Tested again because finishing reads on to the end marker and can raise a corruption warning
    // of its own.
    return !job.errors.corrupt;
}

// ---- PVR ----

constexpr uint32_t kPVRv3Magic = 0x03525650; // "PVR\3"

struct PVRv2Format {
    uint32_t code;
    PixelFormat format;
    bool swapRedBlue;
};

// Codes are matched against the low byte of the header's format word. Entries with swapRedBlue
// must map to a four-byte format, since takePVRPixels swaps in steps of four.
constexpr PVRv2Format kPVRv2Formats[] = {
    {0x10, PixelFormat::RGBA4444, false}, {0x11, PixelFormat::RGB5A1, false}, {0x12, PixelFormat::RGBA8888, false},
    {0x13, PixelFormat::RGB565, false},   {0x15, PixelFormat::RGB888, false}, {0x16, PixelFormat::I8, false},
    {0x17, PixelFormat::AI88, false},     {0x1A, PixelFormat::RGBA8888, true}, {0x1B, PixelFormat::A8, false},
};

// A version-3 uncompressed format: channel letters in the low four bytes, their bit counts above.
constexpr uint64_t pvr3Format(const char (&channels)[5], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    // For example "rgb\0" with 5, 6, 5, 0 gives 0x0005060500626772: the letters r, g, b from the
    // lowest byte up, then the bit counts in the same order.
    return uint64_t(uint8_t(channels[0])) | uint64_t(uint8_t(channels[1])) << 8 |
           uint64_t(uint8_t(channels[2])) << 16 | uint64_t(uint8_t(channels[3])) << 24 | uint64_t(b0) << 32 |
           uint64_t(b1) << 40 | uint64_t(b2) << 48 | uint64_t(b3) << 56;
}

struct PVRv3Format {
    uint64_t code;
    PixelFormat format;
    bool swapRedBlue;
};

constexpr PVRv3Format kPVRv3Formats[] = {
    {pvr3Format("rgba", 8, 8, 8, 8), PixelFormat::RGBA8888, false},
    {pvr3Format("bgra", 8, 8, 8, 8), PixelFormat::RGBA8888, true},
    {pvr3Format("rgb\0", 8, 8, 8, 0), PixelFormat::RGB888, false},
    {pvr3Format("rgb\0", 5, 6, 5, 0), PixelFormat::RGB565, false},
    {pvr3Format("rgba", 4, 4, 4, 4), PixelFormat::RGBA4444, false},
    {pvr3Format("rgba", 5, 5, 5, 1), PixelFormat::RGB5A1, false},
    {pvr3Format("a\0\0\0", 8, 0, 0, 0), PixelFormat::A8, false},
    {pvr3Format("l\0\0\0", 8, 0, 0, 0), PixelFormat::I8, false},
    {pvr3Format("la\0\0", 8, 8, 0, 0), PixelFormat::AI88, false},
};

} // namespace

// Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255 leaves
// a colour unchanged and alpha 0 makes it black. Alpha itself is kept, and a tail shorter than
// four bytes is ignored.
void premultiplyRGBA(uint8_t* rgba, size_t bytes)
{
    for (size_t i = 0; i + 3 < bytes; i += 4) {
        const unsigned a = rgba[i + 3];
        rgba[i] = uint8_t((rgba[i] * a + 127) / 255);
        rgba[i + 1] = uint8_t((rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = uint8_t((rgba[i + 2] * a + 127) / 255);
    }
}

// The flag makes a second call harmless; multiplying twice would darken the picture. Other pixel
// formats are left as they are, flag included.
void Image::premultiplyAlpha()
{
    if (_format != PixelFormat::RGBA8888 || _premultipliedAlpha)
        return;
    premultiplyRGBA(_data.data(), _data.size());
    _premultipliedAlpha = true;
}

// Affects only version-2 PVR pictures decoded afterwards; those already loaded keep their flag.
void Image::setPVRImagesHavePremultipliedAlpha(bool premultiplied) { g_pvrPremultiplied = premultiplied; }

// Every test checks the length before it looks at the bytes, so short or null data yields UNKNOWN.
// A version-2 PVR has its tag at offset 44, hence the 48 bytes needed.
Image::Format Image::detectFormat(const uint8_t* data, size_t length)
{
    static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data)
        return Format::UNKNOWN;
    if (length >= 8 && std::memcmp(data, kPNG, 8) == 0)
        return Format::PNG;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Format::JPG;
    if (length >= 4 && std::memcmp(data, "CCZ!", 4) == 0)
        return Format::PVR_CCZ;
    if (length >= 4 && readLE32(data) == kPVRv3Magic)
        return Format::PVR;
    if (length >= 48 && std::memcmp(data + 44, "PVR!", 4) == 0)
        return Format::PVR;
    return Format::UNKNOWN;
}

// Asks for the memory back as well, not just a zero size. _filePath is kept because fail still
// needs it for the log line.
void Image::reset()
{
    _width = 0;
    _height = 0;
    _format = PixelFormat::RGBA8888;
    _premultipliedAlpha = false;
    _data.clear();
    _data.shrink_to_fit();
}

// Always returns false, so a decoder can log, clear and leave in one statement. Code that gets
// false from a function which already called this must return plain false, or the failure is
// logged twice.
bool Image::fail(const char* reason)
{
    log("<Image> cannot decode %s: %s", _filePath.empty() ? "(data in memory)" : _filePath.c_str(), reason);
    reset();
    return false;
}

bool Image::initWithImageFile(const std::string& path)
{
    _filePath = path;
    const Data bytes = FileUtils::getInstance().getDataFromFile(path);
    if (bytes.empty())
        return fail("file missing or empty");
    return decode(bytes.data(), bytes.size());
}

bool Image::initWithImageData(const uint8_t* data, size_t length)
{
    _filePath.clear();
    return decode(data, length);
}

// Resets first, so nothing of an earlier picture survives a failure. For the same reason data must
// not point into this image's own pixels.
bool Image::decode(const uint8_t* data, size_t length)
{
    reset();
    if (!data || length == 0)
        return fail("no data");
    try {
        switch (detectFormat(data, length)) {
        case Format::PNG: return decodePNG(data, length);
        case Format::JPG: return decodeJPEG(data, length);
        case Format::PVR: return decodePVR(data, length);
        case Format::PVR_CCZ: return decodePVRCCZ(data, length);
        default: return fail("unknown picture format");
        }
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

// Bytes beyond the needed ones are ignored. The old picture is dropped before the checks, so a
// refused call leaves the image empty, and data must not point into its pixels.
bool Image::initWithRawData(const uint8_t* data, size_t length, int width, int height, PixelFormat format,
                            bool premultipliedAlpha)
{
    _filePath.clear();
    reset();
    const size_t needed = bytesForPixels(format, width, height);
    if (!data || needed == 0 || length < needed)
        return fail("raw pixels do not cover the picture");
    _data.assign(data, data + needed);
    _width = width;
    _height = height;
    _format = format;
    _premultipliedAlpha = premultipliedAlpha;
    return true;
}

// Judged by the format alone: a fully opaque RGBA8888 picture still answers true.
bool Image::hasAlpha() const
{
    switch (_format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::A8:
    case PixelFormat::AI88: return true;
    default: return false;
    }
}

bool Image::decodePNG(const uint8_t* data, size_t length)
{
    PngJob job;
    job.data = data;
    job.length = length;
    job.pixels = &_data;
    if (!runPng(job))
        return fail(job.message);
    _width = job.width;
    _height = job.height;
    // runPng lets only 3 or 4 channels through. The premultiplied flag stays false from the reset,
    // as PNG colours are stored unmultiplied.
    _format = job.channels == 4 ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    return true;
}

bool Image::decodeJPEG(const uint8_t* data, size_t length)
{
    JpegJob job;
    job.data = data;
    job.length = length;
    job.pixels = &_data;
    if (!runJpeg(job))
        return fail(job.errors.message);
    _width = job.width;
    _height = job.height;
    _format = PixelFormat::RGB888;
    return true;
}

bool Image::decodePVR(const uint8_t* data, size_t length)
{
    if (length >= 4 && readLE32(data) == kPVRv3Magic)
        return decodePVRv3(data, length);
    if (length >= 48 && std::memcmp(data + 44, "PVR!", 4) == 0)
        return decodePVRv2(data, length);
    return fail("not a PVR picture");
}

bool Image::decodePVRv2(const uint8_t* data, size_t length)
{
    constexpr size_t kHeaderSize = 52;
    if (length < kHeaderSize)
        return fail("truncated PVR header");
    const uint32_t headerLength = readLE32(data);
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only the low byte names the pixel format; the bits above it are ignored.
    const uint32_t code = readLE32(data + 16) & 0xFF;
    // The upper bound also keeps length - headerLength below from wrapping around.
    if (headerLength < kHeaderSize || headerLength > length)
        return fail("bad PVR header length");
    if (!sideOk(width, height))
        return fail("bad PVR size");
    for (const auto& known : kPVRv2Formats)
        if (known.code == code) {
            if (!takePVRPixels(data + headerLength, length - headerLength, int(width), int(height), known.format,
                               known.swapRedBlue))
                return false;
            // This older header is not consulted about premultiplication; the application-wide
            // setting decides.
            _premultipliedAlpha = g_pvrPremultiplied;
            return true;
        }
    return fail(code == 0x18 || code == 0x19 ? "compressed PVR formats are not supported" : "unknown PVR pixel format");
}

bool Image::decodePVRv3(const uint8_t* data, size_t length)
{
    constexpr size_t kHeaderSize = 52;
    if (length < kHeaderSize)
        return fail("truncated PVR header");
    const uint32_t flags = readLE32(data + 4);
    const uint64_t code = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t metadataSize = readLE32(data + 48);
    // Compared by subtraction, which cannot wrap because length is at least 52 here; start below
    // is therefore never past the end of the data.
    if (metadataSize > length - kHeaderSize)
        return fail("truncated PVR metadata");
    if (!sideOk(width, height))
        return fail("bad PVR size");
    // With no bit counts in the upper half, the code is the number of a compressed format and not
    // a set of channel letters.
    if ((code >> 32) == 0)
        return fail("compressed PVR formats are not supported");
    const size_t start = kHeaderSize + metadataSize;
    for (const auto& known : kPVRv3Formats)
        if (known.code == code) {
            if (!takePVRPixels(data + start, length - start, int(width), int(height), known.format, known.swapRedBlue))
                return false;
            _premultipliedAlpha = (flags & 0x02) != 0;
            return true;
        }
    return fail("unknown PVR pixel format");
}

bool Image::takePVRPixels(const uint8_t* pixels, size_t available, int width, int height, PixelFormat format,
                          bool swapRedBlue)
{
    // Only the top mipmap level is kept; the rest would be regenerated or unused by 2D drawing.
    const size_t needed = bytesForPixels(format, width, height);
    // Extra data is fine, as smaller mipmap levels follow the first: a 4x4 RGBA8888 picture takes
    // 64 bytes and leaves the rest.
    if (available < needed)
        return fail("truncated PVR pixel data");
    _data.assign(pixels, pixels + needed);
    if (swapRedBlue)
        for (size_t i = 0; i + 3 < _data.size(); i += 4)
            std::swap(_data[i], _data[i + 2]);
    _width = width;
    _height = height;
    _format = format;
    return true;
}

bool Image::decodePVRCCZ(const uint8_t* data, size_t length)
{
    constexpr size_t kHeaderSize = 16;
    if (length < kHeaderSize)
        return fail("truncated CCZ header");
    if (readBE16(data + 4) != 0)
        return fail("unknown CCZ compression");
    // Held in 64 bits so that the product below cannot overflow. With 1000 compressed bytes, the
    // claimed length may be at most 1000 * 1032 + 64 = 1032064.
    const uint64_t expected = readBE32(data + 12);
    const uint64_t compressed = length - kHeaderSize;
    if (expected == 0 || expected > kMaxInflatedBytes || expected > compressed * kMaxInflateRatio + 64)
        return fail("implausible CCZ length");
    // The whole claimed size is allocated at once, which is why the checks come first; a failed
    // allocation is caught in decode.
    std::vector<uint8_t> inflated(expected);
    // Goes in as the room available and comes out as the bytes written. Too much data ends in
    // Z_BUF_ERROR; too little can still be Z_OK, so the count is compared as well.
    uLongf produced = uLongf(expected);
    const int result = uncompress(inflated.data(), &produced, data + kHeaderSize, uLong(compressed));
    if (result != Z_OK || produced != expected)
        return fail(result == Z_OK || result == Z_BUF_ERROR ? "CCZ length does not match its data" : "corrupt CCZ data");
    // Only a bare PVR is accepted inside, so a CCZ within a CCZ is refused and inflating cannot
    // nest.
    if (detectFormat(inflated.data(), inflated.size()) != Format::PVR)
        return fail("CCZ does not hold a PVR picture");
    // The inflated buffer dies on return; takePVRPixels has copied the pixels by then.
    return decodePVR(inflated.data(), inflated.size());
}

} // namespace engine
