/*
 * Feeds encoded pictures to Image and compares size, pixel format, bytes and log lines with what
 * is known about the input. Most tests go through one helper that decodes from memory under a log
 * capture and returns a snapshot; the refusal helpers build on it and demand an empty image and
 * exactly one log line. Tables pair stored pixels with decoded ones for PNG and PVR, while JPEG is
 * compared within a tolerance. Two tests read real files and destroy the FileUtils instance
 * afterwards, as there is no fixture to do it.
 */
#include "ResourceFixtures.h"

#include "engine/base/Log.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>

using engine::Image;
using engine::PixelFormat;
using resfixtures::PngLayout;

namespace {

// Holds copies of everything worth checking, so it stays valid after the Image and the log capture
// are gone.
struct Decoded {
    bool ok;
    int width, height;
    PixelFormat format;
    std::vector<uint8_t> pixels;
    size_t logLines;
};

// The capture lives for one call, so logLines counts only what this input caused, and a failed
// decode still reports the state it left in the image.
Decoded decode(const std::string& bytes)
{
    engine::LogCapture capture;
    Image image;
    const bool ok = image.initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return {ok, image.getWidth(), image.getHeight(), image.getPixelFormat(), image.getData(), capture.lines().size()};
}

// The whole contract of a refusal: false, no width, no pixels and one log line. Printing what
// through SCOPED_TRACE tells which input failed.
void expectRefused(const std::string& bytes, const std::string& what)
{
    SCOPED_TRACE(what);
    const Decoded d = decode(bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.width, 0);
    EXPECT_TRUE(d.pixels.empty());
    EXPECT_EQ(d.logLines, 1u);
}

// Cuts a valid file at several places, from inside the header to one byte short of the end.
void expectTruncationsRefused(const std::string& bytes, const std::string& what)
{
    // The last cut of a PNG loses one byte of its closing chunk, after all the pixel data, and
    // must still be refused.
    for (size_t keep : {size_t(2), size_t(20), bytes.size() / 2, bytes.size() - 1})
        expectRefused(bytes.substr(0, keep), what + " cut to " + std::to_string(keep));
}

struct PngCase {
    const char* name;
    PngLayout layout;
    PixelFormat format;
    // Decoded bytes, row after row without padding, in the channel order of format.
    std::vector<uint8_t> expected;
};

// Builds one case per kind of PNG. Samples below 8 bits are packed from the high bits down: the
// grey byte 0x80 holds levels 8 and 0, and 8 * 17 gives 136 in the 8-bit range.
std::vector<PngCase> pngCases()
{
    std::vector<PngCase> cases;
    auto add = [&](const char* name, int w, int h, int colorType, int depth, std::vector<uint8_t> rows, PixelFormat f,
                   std::vector<uint8_t> expected) {
        PngLayout layout;
        layout.width = w;
        layout.height = h;
        layout.colorType = colorType;
        layout.bitDepth = depth;
        layout.rows = std::move(rows);
        cases.push_back({name, layout, f, std::move(expected)});
        // The pointer leads into the vector, and the next add may move its elements, so the extra
        // layout fields must be set before add is called again.
        return &cases.back().layout;
    };
    add("rgba", 2, 2, PNG_COLOR_TYPE_RGBA, 8, resfixtures::rgbaPixels2x2(), PixelFormat::RGBA8888,
        resfixtures::rgbaPixels2x2());
    add("rgb", 2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, PixelFormat::RGB888, {1, 2, 3, 4, 5, 6});
    add("grey", 2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}, PixelFormat::RGB888, {7, 7, 7, 200, 200, 200});
    // Four 4-bit grey levels expand to the full 8-bit range.
    add("grey 4-bit", 4, 1, PNG_COLOR_TYPE_GRAY, 4, {0x0F, 0x80}, PixelFormat::RGB888,
        {0, 0, 0, 255, 255, 255, 136, 136, 136, 0, 0, 0});
    add("grey+alpha", 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 30}, PixelFormat::RGBA8888, {90, 90, 90, 30});
    // Samples are stored high byte first and shrink to 8 bits: 0x1234 becomes 0x12 and 0xABCD
    // becomes 0xAB.
    add("rgb 16-bit", 1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}, PixelFormat::RGB888,
        {0x12, 0xAB, 0xFF});
    // Read in pairs from the top, the bits 00 01 10 are indices 0, 1 and 2; the last pair only
    // fills up the byte.
    auto* palette = add("palette 2-bit", 3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00011000}, PixelFormat::RGB888,
                        {10, 20, 30, 40, 50, 60, 70, 80, 90});
    palette->palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // The alpha list covers index 0 alone, so index 1 stays opaque: the row 1, 0 gives 4, 5, 6,
    // 255 and then 1, 2, 3, 0.
    auto* paletteAlpha = add("palette with tRNS", 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, PixelFormat::RGBA8888,
                             {4, 5, 6, 255, 1, 2, 3, 0});
    paletteAlpha->palette = {1, 2, 3, 4, 5, 6};
    paletteAlpha->paletteAlpha = {0};
    // Only an exact match with the key becomes transparent: 50 gets alpha 0 while its neighbour 51
    // keeps 255.
    auto* greyKey = add("grey with tRNS", 2, 1, PNG_COLOR_TYPE_GRAY, 8, {50, 51}, PixelFormat::RGBA8888,
                        {50, 50, 50, 0, 51, 51, 51, 255});
    greyKey->transparentGrey = 50;
    // The 243 bytes all differ, because multiplying by the odd number 7 repeats only after 256
    // steps; a pixel put in the wrong place by interlacing therefore shows. Nine pixels also reach
    // past the 8 by 8 interlace pattern.
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 9 * 9 * 3; ++i)
        ramp.push_back(uint8_t(i * 7));
    auto* interlaced = add("interlaced", 9, 9, PNG_COLOR_TYPE_RGB, 8, ramp, PixelFormat::RGB888, ramp);
    interlaced->interlaced = true;
    return cases;
}

} // namespace

TEST(ImagePNG, DecodesEveryColourTypeToRGBAOrRGB)
{
    for (const auto& c : pngCases()) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(resfixtures::encodePNG(c.layout));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.layout.width);
        EXPECT_EQ(d.height, c.layout.height);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.pixels, c.expected);
        EXPECT_EQ(d.logLines, 0u);
    }
}

TEST(ImagePNG, CorruptAndTruncatedFilesAreRefused)
{
    const std::string png = resfixtures::rgbaPNG2x2();
    expectTruncationsRefused(png, "png");
    std::string badCrc = png;
    // The four letters of IDAT come first, so this changes the third data byte while the stored
    // checksum stays as it was.
    badCrc[png.find("IDAT") + 6] ^= 0x5A;
    expectRefused(badCrc, "damaged IDAT");
    std::string header = png;
    // Offset 16 follows the 8 signature bytes and the 4 length and 4 type bytes of the first
    // chunk.
    header[16] = 0x7F; // the width's top byte: the header no longer matches its checksum
    expectRefused(header, "damaged IHDR");
}

TEST(ImageJPEG, DecodesRGBAndGreyToRGB)
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 8; ++i) {
        rgb.push_back(200);
        rgb.push_back(100);
        rgb.push_back(30);
    }
    Decoded d = decode(resfixtures::encodeJPEG(16, 8, 3, rgb));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
    EXPECT_EQ(d.format, PixelFormat::RGB888);
    // Must be an ASSERT: the loop below indexes both vectors by the size of rgb.
    ASSERT_EQ(d.pixels.size(), rgb.size());
    // JPEG is lossy, so even a picture of one colour may come back slightly changed.
    for (size_t i = 0; i < rgb.size(); ++i)
        ASSERT_NEAR(d.pixels[i], rgb[i], 6) << i;

    // One grey channel spreads to three equal ones, so 64 samples become 192 bytes.
    d = decode(resfixtures::encodeJPEG(8, 8, 1, std::vector<uint8_t>(64, 77)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels.size(), 64u * 3);
    EXPECT_NEAR(d.pixels[0], 77, 2);
    EXPECT_EQ(d.pixels[0], d.pixels[2]);
}

// A decoder that ends the process on bad data would take the whole test run with it, so reaching
// the end is part of the check.
TEST(ImageJPEG, CorruptAndTruncatedFilesAreRefusedWithoutAborting)
{
    // Noise compresses badly, which makes the pixel data long, and the fixed seed repeats the same
    // noise on each run with the same C library.
    std::vector<uint8_t> noise;
    std::srand(7);
    for (int i = 0; i < 64 * 64 * 3; ++i)
        noise.push_back(uint8_t(std::rand()));
    const std::string jpeg = resfixtures::encodeJPEG(64, 64, 3, noise, 90);
    expectTruncationsRefused(jpeg, "jpeg");
    // Three bytes keep the start marker and the 0xFF that opens the next one; what follows is no
    // valid segment.
    expectRefused(jpeg.substr(0, 3) + std::string(200, '\x42'), "garbage after the start marker");
}

namespace {

// Packs a version 3 format number: the channel letters fill the low four bytes, first letter
// lowest, and the bit counts the high four. rgba with 8 bits each gives 0x0808080861626772. The
// array type demands four characters plus the terminator, hence the padding as in rgb\0.
uint64_t pvr3(const char (&channels)[5], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    uint64_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint64_t(uint8_t(channels[i])) << (8 * i);
    return v | uint64_t(b0) << 32 | uint64_t(b1) << 40 | uint64_t(b2) << 48 | uint64_t(b3) << 56;
}

// One pixel layout with its code for each header version, so both headers are tested on the same
// pixels.
struct PvrCase {
    const char* name;
    uint32_t v2Code;
    uint64_t v3Format;
    PixelFormat format;
    std::string pixels;   // 2x1 pixels as stored
    std::string expected; // as decoded
};

// BGRA is reordered, so stored 3 2 1 4 decodes to 1 2 3 4; the other rows come out byte for byte,
// with 16-bit pixels left packed. The pixel strings are built from plain literals, so a zero byte
// in a new row would cut it short.
const PvrCase kPvrCases[] = {
    {"RGBA8888", 0x12, pvr3("rgba", 8, 8, 8, 8), PixelFormat::RGBA8888, "\1\2\3\4\5\6\7\x8", "\1\2\3\4\5\6\7\x8"},
    {"BGRA8888", 0x1A, pvr3("bgra", 8, 8, 8, 8), PixelFormat::RGBA8888, "\3\2\1\4\7\6\5\x8", "\1\2\3\4\5\6\7\x8"},
    {"RGB888", 0x15, pvr3("rgb\0", 8, 8, 8, 0), PixelFormat::RGB888, "\1\2\3\4\5\6", "\1\2\3\4\5\6"},
    {"RGB565", 0x13, pvr3("rgb\0", 5, 6, 5, 0), PixelFormat::RGB565, "\x1F\xF8\xE0\x07", "\x1F\xF8\xE0\x07"},
    {"RGBA4444", 0x10, pvr3("rgba", 4, 4, 4, 4), PixelFormat::RGBA4444, "\x12\x34\x56\x78", "\x12\x34\x56\x78"},
    {"RGBA5551", 0x11, pvr3("rgba", 5, 5, 5, 1), PixelFormat::RGB5A1, "\x01\x80\xFE\x7F", "\x01\x80\xFE\x7F"},
    {"A8", 0x1B, pvr3("a\0\0\0", 8, 0, 0, 0), PixelFormat::A8, "\x10\x20", "\x10\x20"},
    {"L8", 0x16, pvr3("l\0\0\0", 8, 0, 0, 0), PixelFormat::I8, "\x30\x40", "\x30\x40"},
    {"LA88", 0x17, pvr3("la\0\0", 8, 8, 0, 0), PixelFormat::AI88, "\x50\x60\x70\x80", "\x50\x60\x70\x80"},
};

} // namespace

TEST(ImagePVR, DecodesUncompressedFormatsOfBothHeaderVersions)
{
    for (const auto& c : kPvrCases) {
        for (int version : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
            // The version 3 file carries four bytes of metadata before its pixels, so a decoder
            // that does not skip them returns wrong bytes.
            const std::string file = version == 2 ? resfixtures::pvrVersion2(c.v2Code, 2, 1, c.pixels)
                                                  : resfixtures::pvrVersion3(c.v3Format, 2, 1, c.pixels, 0, "meta");
            const Decoded d = decode(file);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, 2);
            EXPECT_EQ(d.height, 1);
            EXPECT_EQ(d.format, c.format);
            EXPECT_EQ(std::string(d.pixels.begin(), d.pixels.end()), c.expected);
        }
    }
}

TEST(ImagePVR, PremultipliedAlphaComesFromTheFlagOrTheSetting)
{
    const std::string pixels(4, '\x7F');
    Image image;
    const std::string v3 = resfixtures::pvrVersion3(pvr3("rgba", 8, 8, 8, 8), 1, 1, pixels, 0x02);
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const uint8_t*>(v3.data()), v3.size()));
    EXPECT_TRUE(image.hasPremultipliedAlpha());

    // The same image is loaded again on purpose: the true left by the previous file must be
    // replaced, not kept.
    const std::string v2 = resfixtures::pvrVersion2(0x12, 1, 1, pixels);
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const uint8_t*>(v2.data()), v2.size()));
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(true);
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const uint8_t*>(v2.data()), v2.size()));
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    // The setting is static and would otherwise change the result of later PVR decodes.
    Image::setPVRImagesHavePremultipliedAlpha(false);
}

TEST(ImagePVR, CompressedAndDamagedFilesAreRefused)
{
    // Eight bytes are exactly what 4 by 4 pixels need at 4 bits each, so the size is right and the
    // format alone is the reason for refusal.
    expectRefused(resfixtures::pvrVersion2(0x19, 4, 4, std::string(8, '\0')), "v2 PVRTC 4bpp");
    expectRefused(resfixtures::pvrVersion3(2, 4, 4, std::string(8, '\0')), "v3 PVRTC 4bpp");
    expectRefused(resfixtures::pvrVersion3(pvr3("rgba", 16, 16, 16, 16), 1, 1, std::string(8, '\0')), "rgba16");
    expectRefused(resfixtures::pvrVersion2(0x12, 0, 1, ""), "zero width");
    // A row of 100000 pixels at 4 bytes needs 400000 bytes, and the file holds 8.
    expectRefused(resfixtures::pvrVersion3(pvr3("rgba", 8, 8, 8, 8), 100000, 1, std::string(8, '\0')), "too wide");
    std::string badMeta = resfixtures::pvrVersion3(pvr3("rgba", 8, 8, 8, 8), 1, 1, std::string(4, '\0'));
    // This raises the metadata length to 127, while only the 4 pixel bytes follow the header.
    badMeta[48] = '\x7F';
    expectRefused(badMeta, "metadata past the end");
    expectTruncationsRefused(resfixtures::pvrVersion2(0x12, 4, 4, std::string(64, '\1')), "v2");
    expectTruncationsRefused(resfixtures::pvrVersion3(pvr3("rgba", 8, 8, 8, 8), 4, 4, std::string(64, '\1')), "v3");
}

TEST(ImagePVRCCZ, DecodesZlibWrappedPVR)
{
    const std::string inner = resfixtures::pvrVersion2(0x12, 2, 1, "\1\2\3\4\5\6\7\x8");
    const Decoded d = decode(resfixtures::ccz(inner));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.format, PixelFormat::RGBA8888);
    EXPECT_EQ(std::string(d.pixels.begin(), d.pixels.end()), "\1\2\3\4\5\6\7\x8");
}

TEST(ImagePVRCCZ, LengthTypeAndDataAreChecked)
{
    const std::string inner = resfixtures::pvrVersion2(0x12, 4, 4, std::string(64, '\1'));
    // Being off by one in either direction is enough: the unpacked data must match the stated
    // length exactly.
    expectRefused(resfixtures::ccz(inner, uint32_t(inner.size() + 1)), "length too long");
    expectRefused(resfixtures::ccz(inner, uint32_t(inner.size() - 1)), "length too short");
    expectRefused(resfixtures::ccz(inner, 0xFFFFFFF0u), "absurd length");
    expectRefused(resfixtures::ccz(inner, std::nullopt, 1), "bzip2 type");
    // The wrapper itself is valid here, so the refusal has to come from decoding the unpacked
    // content.
    expectRefused(resfixtures::ccz("not a pvr at all, just text"), "no PVR inside");
    std::string flipped = resfixtures::ccz(inner);
    flipped[20] ^= 0x33;
    expectRefused(flipped, "damaged zlib data");
    expectTruncationsRefused(resfixtures::ccz(inner), "ccz");
}

TEST(Image, FormatIsFoundByContentNotByName)
{
    testsupport::TempDir dir;
    const std::string misnamed = dir.write("picture.jpg", resfixtures::rgbaPNG2x2());
    Image image;
    ASSERT_TRUE(image.initWithImageFile(misnamed));
    EXPECT_EQ(image.getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image.getData(), resfixtures::rgbaPixels2x2());
    EXPECT_TRUE(image.hasAlpha());
    expectRefused("GIF89a and so on", "unknown format");
    engine::FileUtils::destroyInstance();
}

TEST(Image, AFailedFileNamesTheFileInItsOneLogLine)
{
    testsupport::TempDir dir;
    // Signature and header chunk take 33 bytes, so 40 leaves an intact header and cuts into the
    // start of the next chunk.
    const std::string cut = dir.write("cut.png", resfixtures::rgbaPNG2x2().substr(0, 40));
    for (const std::string& path : {cut, dir.str() + "absent.png"}) {
        engine::LogCapture capture;
        Image image;
        // The image is filled first, 2 * 2 pixels of 4 bytes, so the checks below show that a
        // failed load also clears the old content.
        ASSERT_TRUE(image.initWithRawData(resfixtures::rgbaPixels2x2().data(), 16, 2, 2, PixelFormat::RGBA8888));
        EXPECT_FALSE(image.initWithImageFile(path));
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_TRUE(image.getData().empty());
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].find(path), std::string::npos);
    }
    engine::FileUtils::destroyInstance();
}
