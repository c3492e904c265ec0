/*
 * Compares CMd5Util with published digests and with itself. The static helpers digest a whole text
 * in one call, while an object takes pieces through update and gives its hex text after finalize.
 * Both ways must agree whatever the piece size.
 */
#include "FrameWork/FW_Util/Md5Util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Rfc1321Case {
    const char* text;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Rfc1321Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(CMd5Util, Rfc1321TestSuite)
{
    for (const auto& c : kRfc1321) {
        // The same text goes in once as a string and once as pointer and length; the empty text
        // makes the second a call with length 0.
        EXPECT_EQ(CMd5Util::GetMd5CodeByString(c.text), c.digest) << '"' << c.text << '"';
        const std::string text = c.text;
        EXPECT_EQ(CMd5Util::GetMd5CodeByDataBuff(text.data(), text.size()), c.digest);
    }
}

TEST(CMd5Util, PiecesAcrossBlockBordersGiveTheWholeDigest)
{
    // lengths around the 56-byte padding limit and the 64-byte block, fed in uneven pieces
    std::string data;
    // Neighbouring bytes differ and the pattern repeats after 256, so a dropped, doubled or
    // swapped piece changes the digest.
    for (int i = 0; i < 300; ++i)
        data.push_back(static_cast<char>(i * 31 + 7));
    // Padding adds one byte and an 8-byte length: 55 + 9 = 64 fills a block, while 56 needs
    // another. 119 and 120 are the same pair one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 300u}) {
        const std::string whole = CMd5Util::GetMd5CodeByDataBuff(data.data(), length);
        for (size_t piece : {1u, 7u, 64u}) {
            CMd5Util md5;
            // The last piece is cut to what is left: for length 65 and pieces of 7 it starts at 63
            // and has 2 bytes.
            for (size_t at = 0; at < length; at += piece)
                md5.update(data.data() + at, std::min(piece, length - at));
            md5.finalize();
            EXPECT_EQ(md5.hexdigest(), whole) << "length " << length << " piece " << piece;
        }
    }
    // a known digest for a length that needs a second padding block
    EXPECT_EQ(CMd5Util::GetMd5CodeByString(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(CMd5Util, NothingDigestedGivesEmptyText)
{
    CMd5Util md5;
    // Until finalize the text stays empty, even with input waiting, so an unfinished digest cannot
    // be mistaken for a result.
    EXPECT_EQ(md5.hexdigest(), "");
    md5.update("abc", 3);
    EXPECT_EQ(md5.hexdigest(), "");
    md5.finalize();
    EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
    md5.update("more", 4); // input after the end changes nothing
    EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
