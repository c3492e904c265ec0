/*
 * Turns the text of a tile layer into its gids. Csv text is parsed directly, while base64 text is
 * decoded to bytes, inflated if compressed, checked for length and only then joined into 32-bit
 * numbers. Each stage returns nothing on failure, and decodeTileData adds the message, so a
 * returned list has exactly one gid per cell. No state is kept between calls.
 */
#include "engine/tilemap/TMXTileData.h"

#include <zlib.h>

#include <array>
#include <climits>

namespace engine {

namespace {

// zlib cannot compress better than about 1032:1, so a layer claiming more than that is a lie and
// is refused before anything is allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;

constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Maps each byte value to its six bits, with -1 for characters outside the alphabet. Indexing goes
// through uint8_t because a plain char may be negative.
constexpr std::array<int8_t, 256> makeBase64Table()
{
    std::array<int8_t, 256> table{};
    for (auto& entry : table)
        entry = -1;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[uint8_t(alphabet[i])] = int8_t(i);
    return table;
}
constexpr auto kBase64 = makeBase64Table();

// Shifting the bytes together gives the same number on machines of either byte order: 01 00 00 80
// becomes 0x80000001, tile 1 with the horizontal flag. Up to three odd bytes at the end would be
// dropped, so the caller checks the length first.
std::vector<uint32_t> gidsFromLittleEndian(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> gids(bytes.size() / 4);
    for (size_t i = 0; i < gids.size(); ++i) {
        const uint8_t* p = &bytes[i * 4];
        gids[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return gids;
}

} // namespace

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    // Six bits per character gather here until four characters make three bytes: "TWFu" has the
    // values 19, 22, 5, 46 and yields 4D 61 6E.
    uint32_t group = 0;
    int inGroup = 0;
    int padding = 0;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = kBase64[uint8_t(c)];
        if (value < 0 || padding > 0)
            return std::nullopt;
        group = group << 6 | uint32_t(value);
        if (++inGroup == 4) {
            out.insert(out.end(), {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)});
            group = 0;
            inGroup = 0;
        }
    }
    // A last group of two or three characters carries one or two bytes; padding only fills it up.
    if (inGroup == 1 || padding > 2 || (padding > 0 && inGroup + padding != 4))
        return std::nullopt;
    // Two characters hold 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >> 4
    // is 77, the letter M. Three characters hold 18 bits, two bytes and 2 bits of filler.
    if (inGroup == 2)
        out.push_back(uint8_t(group >> 4));
    else if (inGroup == 3)
        out.insert(out.end(), {uint8_t(group >> 10), uint8_t(group >> 2)});
    return out;
}

std::optional<std::vector<uint8_t>> inflateExactly(const uint8_t* data, size_t length, size_t expected)
{
    // The 64 is slack for very short streams: 10 bytes of input may claim up to 10384. The length
    // limit comes from zlib's uInt input counter and also keeps the product within 64 bits.
    if (length == 0 || length > UINT_MAX || expected > uint64_t(length) * kMaxInflateRatio + 64)
        return std::nullopt;
    // One byte more than expected, so a stream that runs long is caught rather than cut short.
    std::vector<uint8_t> out(expected + 1);
    z_stream stream{};
    // 15 + 32: a zlib or a gzip header, whichever the stream starts with.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    stream.next_out = out.data();
    stream.avail_out = uInt(std::min<size_t>(out.size(), UINT_MAX));
    int result = Z_OK;
    // The loop ends at the end of the stream, on an error or when the buffer is full. A truncated
    // stream ends it too, since inflate reports Z_BUF_ERROR once it can make no progress.
    while (result == Z_OK && stream.avail_out > 0)
        result = inflate(&stream, Z_NO_FLUSH);
    // The counters are read before inflateEnd, which runs ahead of both returns so that zlib's
    // state is freed on failure as well.
    const bool exact = result == Z_STREAM_END && stream.total_out == expected && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!exact)
        return std::nullopt;
    out.resize(expected);
    return out;
}

std::optional<std::vector<uint32_t>> parseCsvGids(std::string_view text, size_t expected)
{
    // Every number takes at least one character and one comma: more than that cannot be there.
    if (expected > text.size() / 2 + 1)
        return std::nullopt;
    std::vector<uint32_t> gids;
    gids.reserve(expected);
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i]))
            ++i;
    };
    // Each round demands a number, so empty text and a trailing comma as in "1,2," are refused,
    // even when no numbers are expected.
    for (;;) {
        skipSpace();
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        uint64_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + uint64_t(text[i] - '0');
            // Testing after every digit keeps the value far below the 64-bit limit, so a long run
            // of digits cannot wrap round to a small number.
            if (value > UINT32_MAX)
                return std::nullopt;
        }
        // Checked before the push, so surplus numbers never grow the list past its reserved size.
        if (gids.size() == expected)
            return std::nullopt;
        gids.push_back(uint32_t(value));
        skipSpace();
        if (i == text.size())
            break;
        if (text[i++] != ',')
            return std::nullopt;
    }
    if (gids.size() != expected)
        return std::nullopt;
    return gids;
}

std::optional<std::vector<uint32_t>> decodeTileData(std::string_view text, std::string_view encoding,
                                                    std::string_view compression, size_t cellCount, std::string& error)
{
    if (encoding == "csv") {
        if (!compression.empty()) {
            error = "compressed csv data";
            return std::nullopt;
        }
        auto gids = parseCsvGids(text, cellCount);
        if (!gids)
            error = "csv data is not " + std::to_string(cellCount) + " tile numbers";
        return gids;
    }
    if (encoding != "base64") {
        error = "unknown data encoding '" + std::string(encoding) + "'";
        return std::nullopt;
    }
    if (!compression.empty() && compression != "zlib" && compression != "gzip") {
        error = "unsupported compression '" + std::string(compression) + "'";
        return std::nullopt;
    }
    auto bytes = decodeBase64(text);
    if (!bytes) {
        error = "bad base64 data";
        return std::nullopt;
    }
    const size_t expected = cellCount * 4;
    if (!compression.empty()) {
        // The old bytes are read to the end before the result replaces them, so the same variable
        // can serve as input and output.
        bytes = inflateExactly(bytes->data(), bytes->size(), expected);
        if (!bytes) {
            error =
                "the " + std::string(compression) + " data does not inflate to " + std::to_string(expected) + " bytes";
            return std::nullopt;
        }
    }
    // For uncompressed data this is the only length check; a 10 by 10 layer must come to 400
    // bytes.
    if (bytes->size() != expected) {
        error = "the data holds " + std::to_string(bytes->size()) + " bytes instead of " + std::to_string(expected);
        return std::nullopt;
    }
    return gidsFromLittleEndian(*bytes);
}

} // namespace engine
