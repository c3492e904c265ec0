#pragma once
// A decoded picture in memory: PNG, JPEG, uncompressed PVR or zlib-wrapped PVR (.pvr.ccz), read whole.

#include "engine/base/Ref.h"
#include "engine/resources/PixelFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// RGBA pixels multiplied by their alpha, rounded.
void premultiplyRGBA(uint8_t* rgba, size_t bytes);

class Image : public Ref {
public:
    enum class Format { PNG, JPG, PVR, PVR_CCZ, RAW, UNKNOWN };

    Image() = default;

    // Reads the file through FileUtils (so packed files work too). False and one log line on a
    // missing, truncated or corrupt file; the image then holds nothing.
    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const uint8_t* data, size_t length);
    // Tightly packed pixels of the given format.
    bool initWithRawData(const uint8_t* data, size_t length, int width, int height, PixelFormat format,
                         bool premultipliedAlpha = false);

    // By content, never by file name.
    static Format detectFormat(const uint8_t* data, size_t length);

    // PVR version 2 files do not say whether their colours are premultiplied; the sheets of a game
    // are all exported one way, so it is one setting (off by default). Version 3 files carry a flag.
    static void setPVRImagesHavePremultipliedAlpha(bool premultiplied);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return _premultipliedAlpha; }
    bool hasAlpha() const;
    // RGBA8888 colours multiplied by their alpha, in place (loader threads do it, so the main
    // thread only uploads); other formats and premultiplied images stay as they are.
    void premultiplyAlpha();
    const std::vector<uint8_t>& getData() const { return _data; }
    std::vector<uint8_t>& data() { return _data; }
    const std::string& getFilePath() const { return _filePath; }

private:
    bool decode(const uint8_t* data, size_t length);
    bool decodePNG(const uint8_t* data, size_t length);
    bool decodeJPEG(const uint8_t* data, size_t length);
    bool decodePVR(const uint8_t* data, size_t length);
    bool decodePVRv2(const uint8_t* data, size_t length);
    bool decodePVRv3(const uint8_t* data, size_t length);
    bool takePVRPixels(const uint8_t* pixels, size_t available, int width, int height, PixelFormat format,
                       bool swapRedBlue);
    bool decodePVRCCZ(const uint8_t* data, size_t length);
    bool fail(const char* reason);
    void reset();

    int _width = 0;
    int _height = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    bool _premultipliedAlpha = false;
    std::vector<uint8_t> _data;
    std::string _filePath;
};

} // namespace engine
