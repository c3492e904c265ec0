/*
 * Checks the steps that turn the text of a layer's data element into gids, first each on its own
 * (base64, inflating, CSV) and then together through decodeTileData. Most tests walk a table of
 * cases, with SCOPED_TRACE naming the one that fails. The single steps report a fault by returning
 * no value; decodeTileData also fills an error text, which the last test searches for the reason.
 */
#include "TMXTestMaps.h"

#include "engine/tilemap/TMXTileData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using engine::decodeBase64;
using engine::decodeTileData;
using engine::inflateExactly;
using engine::parseCsvGids;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace

TEST(TMXTileData, Base64DecodesWithAndWithoutPaddingAndSkipsWhitespace)
{
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    // Four letters carry three bytes. Without padding, three letters hold 18 bits, enough for two
    // bytes, and two letters hold 12 bits, enough for one.
    const Case cases[] = {
        {"", std::string()},
        {"QUJD", std::string("ABC")},
        {"QUI=", std::string("AB")},
        {"QQ==", std::string("A")},
        {"QUI", std::string("AB")},
        {"QQ", std::string("A")},
        {"\n   QUJD\n   REVG\n  ", std::string("ABCDEF")},
        {"Q U J\tD", std::string("ABC")},
        {"QUJD=", std::nullopt},    // padding after a full group
        {"Q", std::nullopt},        // a dangling character carries no byte
        {"QQ===", std::nullopt},    // too much padding
        {"QQ==QUJD", std::nullopt}, // data after the padding
        {"QU*D", std::nullopt},     // not in the alphabet
        {"QUJD\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decodeBase64(c.text);
        // Both must agree on having a value before the next lines dereference them; a disagreement
        // ends the test here.
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value());
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.decoded);
        }
    }
}

TEST(TMXTileData, InflateAcceptsOnlyAStreamOfExactlyTheExpectedLength)
{
    // 404 bytes, nearly all alike, so the compressed stream is far shorter than its contents.
    const std::vector<uint8_t> plain = bytesOf(std::string(400, 'x') + "tail");
    const std::vector<uint8_t> zlib = tmxtest::deflated(plain, 15);
    const std::vector<uint8_t> gzip = tmxtest::deflated(plain, 31);

    EXPECT_EQ(inflateExactly(zlib.data(), zlib.size(), plain.size()), plain);
    EXPECT_EQ(inflateExactly(gzip.data(), gzip.size(), plain.size()), plain);
    EXPECT_FALSE(inflateExactly(zlib.data(), zlib.size(), plain.size() + 1)) << "stream too short";
    EXPECT_FALSE(inflateExactly(zlib.data(), zlib.size(), plain.size() - 1)) << "stream too long";
    // Three bytes less cuts into the four-byte checksum that ends a zlib stream. All the contents
    // are still there, so the decoder must insist on reaching the stream's end.
    EXPECT_FALSE(inflateExactly(zlib.data(), zlib.size() - 3, plain.size())) << "truncated stream";
    std::vector<uint8_t> trailing = zlib;
    trailing.push_back(0);
    EXPECT_FALSE(inflateExactly(trailing.data(), trailing.size(), plain.size())) << "bytes after the stream";
    std::vector<uint8_t> corrupt = zlib;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    EXPECT_FALSE(inflateExactly(corrupt.data(), corrupt.size(), plain.size())) << "damaged stream";
    // More than zlib can ever produce from so few bytes: refused before allocating.
    EXPECT_FALSE(inflateExactly(zlib.data(), zlib.size(), size_t(1) << 40));
}

TEST(TMXTileData, CsvReadsExactlyTheExpectedNumbers)
{
    struct Case {
        const char* text;
        size_t expected;
        std::optional<std::vector<uint32_t>> gids;
    };
    // 4294967295 is the largest 32-bit value. 2147483649 is 0x80000001, gid 1 with the top flag
    // bit set, so numbers beyond the signed range must be read unchanged.
    const Case cases[] = {
        {"1,2,3,4", 4, std::vector<uint32_t>{1, 2, 3, 4}},
        {"\n1,2,\n3,4\n", 4, std::vector<uint32_t>{1, 2, 3, 4}},
        {" 0 , 4294967295 ", 2, std::vector<uint32_t>{0, 4294967295u}},
        {"2147483649", 1, std::vector<uint32_t>{2147483649u}},
        {"1,2,3", 4, std::nullopt},     // too few
        {"1,2,3,4,5", 4, std::nullopt}, // too many
        {"1,2,,4", 4, std::nullopt},    // empty field
        {"1,2,3,4,", 4, std::nullopt},  // trailing comma
        {"1,2,x,4", 4, std::nullopt},
        {"1,-2,3,4", 4, std::nullopt},
        {"4294967296", 1, std::nullopt}, // beyond 32 bits
        {"1 2", 2, std::nullopt},
        {"", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCsvGids(c.text, c.expected), c.gids);
    }
    // A claim of more cells than the text could hold is refused without reading.
    EXPECT_FALSE(parseCsvGids("1,2", 1000000));
}

TEST(TMXTileData, LayerDataDecodesEveryEncodingToLittleEndianGids)
{
    // Chosen to use every byte of a gid: 70000 needs the third byte, 0x80000002 and 0x20000001
    // carry flag bits in the fourth, and 0 is an empty cell. The flags must come through decoding
    // untouched.
    const std::vector<uint32_t> gids{1, 0, 0x80000002u, 70000, 0x20000001u, 3};
    struct Case {
        const char* encoding;
        const char* compression;
        std::string text;
    };
    const Case cases[] = {
        {"csv", "", tmxtest::csvData(gids)},
        {"base64", "", tmxtest::base64(tmxtest::littleEndian(gids))},
        {"base64", "zlib", tmxtest::zlibData(gids)},
        {"base64", "gzip", tmxtest::gzipData(gids)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.compression);
        std::string error;
        // The last size is the number of cells, not bytes: six here, which stand for 24 bytes in
        // the base64 forms.
        EXPECT_EQ(decodeTileData(c.text, c.encoding, c.compression, gids.size(), error), gids) << error;
    }
}

TEST(TMXTileData, LayerDataFaultsAreNamed)
{
    // Four gids make 16 bytes. Asking for five cells therefore expects 20 bytes and asking for
    // three expects 12, so the same good data is too short or too long.
    const std::vector<uint32_t> gids{1, 2, 3, 4};
    struct Case {
        const char* encoding;
        const char* compression;
        std::string text;
        size_t cells;
        const char* reason;
    };
    // Each row has one fault, so the reason found must be that one. The zstd row carries sound
    // zlib data, for example, and the row with uncompressed bytes marked as zlib is valid base64
    // that starts with 01, which no zlib header does.
    const Case cases[] = {
        {"base64", "", "not*base64", 4, "bad base64"},
        {"base64", "", tmxtest::base64(tmxtest::littleEndian(gids)), 5, "holds 16 bytes instead of 20"},
        {"base64", "zlib", tmxtest::zlibData(gids), 3, "does not inflate to 12 bytes"},
        {"base64", "gzip", tmxtest::gzipData(gids), 5, "does not inflate to 20 bytes"},
        {"base64", "zstd", tmxtest::zlibData(gids), 4, "unsupported compression 'zstd'"},
        {"base64", "zlib", tmxtest::base64(tmxtest::littleEndian(gids)), 4, "does not inflate"},
        {"csv", "zlib", "1,2,3,4", 4, "compressed csv"},
        {"csv", "", "1,2,3", 4, "not 4 tile numbers"},
        {"hex", "", "00", 1, "unknown data encoding 'hex'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string error;
        EXPECT_FALSE(decodeTileData(c.text, c.encoding, c.compression, c.cells, error));
        // Searched as a part of the message, so the wording around the reason may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
