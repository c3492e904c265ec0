/*
 * Turns gids and attribute values into the text of small tile maps. Gids pass through
 * littleEndian, then deflated if they are to be compressed, then base64; csvData writes them as
 * decimal text instead. The element functions only join strings, so a caller nests the results
 * itself: data inside a layer, tilesets and layers inside a map. Nothing is escaped or checked, so
 * a test can write a faulty map as easily as a good one.
 */
#include "TMXTestMaps.h"

#include "engine/renderer/FrameCapture.h"
#include "support/TempDir.h"

#include <zlib.h>

namespace tmxtest {

// Packs three bytes into 24 bits and writes them as four 6-bit letters. The single byte 0x41 gives
// the group 0x410000, whose two upper sextets are both 16, so the text is QQ==.
std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero, which keeps the last group 24 bits wide.
        const uint32_t a = bytes[i], b = i + 1 < bytes.size() ? bytes[i + 1] : 0,
                       c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t group = a << 16 | b << 8 | c;
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

// Low byte first whatever the host's own order, because it shifts instead of copying memory: 70000
// (0x00011170) becomes 70 11 01 00.
std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids)
{
    std::vector<uint8_t> bytes;
    for (uint32_t gid : gids)
        bytes.insert(bytes.end(), {uint8_t(gid), uint8_t(gid >> 8), uint8_t(gid >> 16), uint8_t(gid >> 24)});
    return bytes;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes, int windowBits)
{
    // Zeroed so that zlib finds null allocator fields and uses its own allocator.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. In a buffer at least that large, one deflate call
    // with Z_FINISH can take all the input and end the stream, so there is no loop.
    std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// {3, 2} becomes a line break, "3,2" and another line break, so a reader must accept whitespace
// around the numbers.
std::string csvData(const std::vector<uint32_t>& gids)
{
    std::string out = "\n";
    for (size_t i = 0; i < gids.size(); ++i)
        out += std::to_string(gids[i]) + (i + 1 < gids.size() ? "," : "\n");
    return out;
}

std::string zlibData(const std::vector<uint32_t>& gids) { return base64(deflated(littleEndian(gids), 15)); }
std::string gzipData(const std::vector<uint32_t>& gids) { return base64(deflated(littleEndian(gids), 31)); }

std::string dataElement(const std::string& encoding, const std::string& compression, const std::string& text)
{
    std::string element = "<data";
    if (!encoding.empty())
        element += " encoding=\"" + encoding + "\"";
    if (!compression.empty())
        element += " compression=\"" + compression + "\"";
    return element + ">" + text + "</data>";
}

std::string layerElement(const std::string& name, int width, int height, const std::string& data,
                         const std::string& extraAttributes)
{
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" " + extraAttributes + ">" + data + "</layer>\n";
}

std::string mapDocument(int width, int height, int tileWidth, int tileHeight, const std::string& body,
                        const std::string& extraAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
           "renderorder=\"right-down\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\" " + extraAttributes +
           ">\n" + body + "</map>\n";
}

std::string tilesetElement(int firstGid, int tileWidth, int tileHeight, const std::string& image,
                           const std::string& extraAttributes, const std::string& imageAttributes,
                           const std::string& children)
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"set" + std::to_string(firstGid) +
           "\" tilewidth=\"" + std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\" " +
           extraAttributes + ">\n <image source=\"" + image + "\" " + imageAttributes + "/>\n" + children +
           "</tileset>\n";
}

// Rows go into the buffer from the top down. Because pixel is a plain function pointer, a lambda
// passed for it cannot capture anything.
bool writePNG(const std::string& path, int width, int height, engine::Color4B (*pixel)(int x, int y))
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const engine::Color4B c = pixel(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return engine::FrameCapture::writePNG(path, rgba, width, height);
}

std::string fixture(const std::string& relative) { return (testsupport::fixturesDir() / "tmx" / relative).string(); }

} // namespace tmxtest
