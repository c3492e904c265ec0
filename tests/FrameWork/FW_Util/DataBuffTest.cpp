/*
 * Checks a writer and a reader of one byte format: values little-endian in their own width,
 * strings as a 4-byte length followed by the bytes. CDataWriteBuff appends to an array that grows
 * as needed, and CDataReadBuff moves a position through a block and refuses what does not fit. Two
 * parameterised suites cover the limits of Seek and Read. The other tests follow bytes through
 * growth, patching, damaged input and files.
 */
#include "FrameWork/FW_Util/DataReadBuff.h"
#include "FrameWork/FW_Util/DataWriteBuff.h"

#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

// Copies the written length, not the capacity, so spare room behind the end stays out of
// comparisons. The braces pick the iterator-range constructor, since pointers do not convert to
// unsigned char elements.
std::vector<unsigned char> bytesOf(const CDataWriteBuff& w) { return {w.GetData(), w.GetData() + w.GetLength()}; }

// One call of Seek on a block of size bytes. whence 0 counts from the start, 1 from the current
// position and 2 from the end; on refusal pos equals startPos.
struct SeekCase {
    unsigned size, startPos;
    long offset;
    int whence;
    bool ok;
    unsigned pos; // position afterwards
};

// GoogleTest finds this overload by the type's namespace, so it must stay beside SeekCase; without
// it a failure would show raw bytes.
void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << "size " << c.size << " pos " << c.startPos << " Seek(" << c.offset << ", " << c.whence << ")";
}

class SeekTest : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, MovesOnlyInsideTheBlock)
{
    const SeekCase& c = GetParam();
    std::vector<unsigned char> block(c.size);
    CDataReadBuff r(block.data(), c.size);
    // An assertion, because the expected values below mean nothing if the start position was not
    // reached.
    ASSERT_TRUE(r.Seek(c.startPos, 0));
    EXPECT_EQ(r.Seek(c.offset, c.whence), c.ok);
    EXPECT_EQ(r.GetPos(), c.pos);
    // The reader works on the caller's block and does not copy it, so the block must outlive the
    // reader.
    EXPECT_EQ(r.GetRemainPtr(), block.data() + c.pos);
}

// The target may equal the size, which is the position after the last byte: 3 + 5 = 8 is accepted
// and 3 + 6 = 9 is not. A refused move keeps position 3.
INSTANTIATE_TEST_SUITE_P(Table, SeekTest, testing::Values(
    SeekCase{8, 3, 0, 2, true, 8},    // the end
    SeekCase{8, 3, 1, 2, false, 3},   // past the end
    SeekCase{8, 3, -8, 2, true, 0},   // back to the start from the end
    SeekCase{8, 3, -9, 2, false, 3},
    SeekCase{8, 3, -1, 0, false, 3},  // before the start
    SeekCase{8, 3, 8, 0, true, 8},
    SeekCase{8, 3, 9, 0, false, 3},
    SeekCase{8, 3, 5, 1, true, 8},
    SeekCase{8, 3, 6, 1, false, 3},
    SeekCase{8, 3, -3, 1, true, 0},
    SeekCase{8, 3, -4, 1, false, 3},
    SeekCase{8, 3, 0, 3, false, 3},   // unknown whence
    SeekCase{8, 3, 0, -1, false, 3},
    SeekCase{0, 0, 0, 2, true, 0}));

// One call of Read for count elements of elemSize bytes; name also becomes part of the test's
// name.
struct ReadCase {
    const char* name;
    unsigned size, startPos, elemSize, count;
    bool ok;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadBoundsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadBoundsTest, CopiesAllOrNothing)
{
    const ReadCase& c = GetParam();
    std::vector<unsigned char> block(c.size);
    // Bytes count up from 1, so a copied byte tells which offset it came from.
    for (unsigned i = 0; i < c.size; ++i)
        block[i] = static_cast<unsigned char>(i + 1);
    CDataReadBuff r(block.data(), c.size);
    ASSERT_TRUE(r.Seek(c.startPos, 0));
    // 0xEE does not occur in the source block, whose largest byte is 12, so a stray write shows
    // up. The 64 bytes leave room behind the longest copy of 12.
    std::vector<unsigned char> dst(64, 0xEE);
    EXPECT_EQ(r.Read(dst.data(), c.elemSize, c.count), c.ok);
    // The product is taken for accepted cases alone; for productWraps it would be 0 in 32 bits
    // anyway.
    const unsigned n = c.ok ? c.elemSize * c.count : 0;
    EXPECT_EQ(r.GetPos(), c.startPos + n);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(dst[i], block[c.startPos + i]);
    for (unsigned i = n; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], 0xEE) << "byte " << i << " written past the copy";
}

// With 12 bytes, 4 x 3 fits from position 0 but not from 1, where 11 are left. Reading zero bytes
// at the end succeeds. The names may hold just letters, digits and underscores and must be unique,
// as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, ReadBoundsTest, testing::Values(
    ReadCase{"exact", 12, 0, 4, 3, true},
    ReadCase{"oneShort", 12, 1, 4, 3, false},
    ReadCase{"lastByte", 12, 11, 1, 1, true},
    ReadCase{"atEnd", 12, 12, 1, 1, false},
    ReadCase{"zeroBytesAtEnd", 12, 12, 4, 0, true},
    ReadCase{"productWraps", 12, 0, 0x80000000u, 2, false}, // 2^32 bytes, not 0
    ReadCase{"emptyBlock", 0, 0, 1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDataReadBuff, PopValueWithThreeBytesLeftKeepsTheDestinationAndPosition)
{
    // The first value takes 4 of the 7 bytes. The second needs 4 and finds 3, so it must leave
    // both -5 and position 4 alone; the nines would show up in a partial copy.
    const std::array<unsigned char, 7> block{1, 0, 0, 0, 9, 9, 9};
    CDataReadBuff r(block.data(), block.size());
    int32_t first = 0, second = -5;
    r.PopValue(first);
    r.PopValue(second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -5);
    EXPECT_EQ(r.GetPos(), 4u);
    EXPECT_TRUE(r.Seek(0, 2));
    EXPECT_EQ(r.GetPos(), 7u);
    EXPECT_EQ(r.GetRemainSize(), 0u);
}

TEST(CDataReadBuff, PopDataWithNegativeCountCopiesNothing)
{
    const std::array<unsigned char, 4> block{1, 2, 3, 4};
    CDataReadBuff r(block.data(), block.size());
    unsigned char dst = 0x55;
    // Taken as unsigned, -1 would be a length of about 4 GiB, so the count has to be rejected
    // before it is used as a size.
    r.PopData(&dst, -1);
    EXPECT_EQ(dst, 0x55);
    EXPECT_EQ(r.GetPos(), 0u);
}

TEST(CDataReadBuff, StringsRoundTripWithTheirLengthWord)
{
    CDataWriteBuff w;
    w.WriteString("abc");
    w.WriteString("");
    // The explicit length 4 is needed, because a string built from the bare literal would stop at
    // the zero after 'g'.
    w.WriteString(std::string("g\0b\xb0", 4)); // bytes as they are, zeros and GBK included
    const std::vector<unsigned char> expected{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 4, 0, 0, 0, 'g', 0, 'b', 0xb0};
    EXPECT_EQ(bytesOf(w), expected);

    // The reader uses the writer's own array, so w must stay alive and must not grow while r is in
    // use. Positions run 4 + 3 = 7, then 7 + 4 = 11 for the empty string, then 11 + 4 + 4 = 19,
    // the end.
    CDataReadBuff r(w.GetData(), w.GetLength());
    std::string s = "old";
    r.PopString(s);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(r.GetPos(), 7u);
    r.PopString(s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(r.GetPos(), 11u);
    r.PopString(s);
    EXPECT_EQ(s, std::string("g\0b\xb0", 4));
    EXPECT_EQ(r.GetRemainSize(), 0u);
}

TEST(CDataReadBuff, DamagedStringLengthNeverReadsPastTheEnd)
{
    struct Case {
        std::vector<unsigned char> block;
        unsigned posAfter;
    };
    // In the second case position 4 plus 0xffffffff wraps to 3 in 32 bits, which a bounds check on
    // the sum would accept. The string is emptied in all three cases, even where the position does
    // not move.
    const std::vector<Case> cases{
        {{5, 0, 0, 0, 'a', 'b'}, 6},           // length runs past the end: empty, rest skipped
        {{0xff, 0xff, 0xff, 0xff, 'a'}, 5},    // a length of 4 GiB
        {{3, 0}, 0},                           // not even a whole length word: nothing consumed
    };
    for (const auto& c : cases) {
        CDataReadBuff r(c.block.data(), static_cast<unsigned>(c.block.size()));
        std::string s = "old";
        r.PopString(s);
        EXPECT_EQ(s, "");
        EXPECT_EQ(r.GetPos(), c.posAfter);
    }
}

TEST(CDataWriteBuff, GrowsToTheRequestedEndPlus512)
{
    struct Step {
        unsigned append;
        int capacity; // afterwards
    };
    // The running ends are 0, 512, 513, 1025 and 1026. Ends 512 and 1025 just fit; 513 grows the
    // array to 513 + 512 = 1025, and 1026 grows it to 1538.
    const std::vector<Step> steps{{0, 512}, {512, 512}, {1, 1025}, {512, 1025}, {1, 1538}};
    CDataWriteBuff w;
    std::vector<unsigned char> written;
    for (const auto& step : steps) {
        std::vector<unsigned char> chunk(step.append);
        // By reference, so that the element's address gives its index. The values depend on the
        // total written so far, which makes bytes lost or moved by a growth visible at the end.
        for (auto& b : chunk)
            b = static_cast<unsigned char>(written.size() * 7 + (&b - chunk.data()));
        EXPECT_TRUE(w.Write(chunk.data(), 1, step.append));
        written.insert(written.end(), chunk.begin(), chunk.end());
        EXPECT_EQ(w.GetCapacity(), step.capacity) << "after " << written.size() << " bytes";
    }
    EXPECT_EQ(bytesOf(w), written);

    CDataWriteBuff fresh;
    std::vector<unsigned char> six(600, 6);
    // A single write larger than the first 512 bytes grows in one go to 600 + 512 = 1112.
    fresh.Write(six.data(), 600, 1);
    EXPECT_EQ(fresh.GetCapacity(), 1112);
    EXPECT_EQ(fresh.GetLength(), 600);
}

TEST(CDataWriteBuff, WriteEmptyAppendsZeros)
{
    CDataWriteBuff w;
    w.WriteValue(uint8_t{7});
    EXPECT_TRUE(w.WriteEmpty(3));
    // The argument's type sets the width, hence the explicit int32_t: -2 becomes fe ff ff ff.
    w.WriteValue(int32_t{-2});
    EXPECT_EQ(bytesOf(w), (std::vector<unsigned char>{7, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}));
}

TEST(CDataWriteBuff, CoverAtPosPatchesWithoutMovingTheEnd)
{
    CDataWriteBuff w;
    // The leading 0 holds the place of a count that is filled in once the number of entries is
    // known.
    for (int32_t v : {0, 20, 30})
        w.WriteValue(v);
    const int32_t count = 3;
    EXPECT_TRUE(w.CoverAtPos(0, &count, 4, 1));
    EXPECT_EQ(w.GetLength(), 12);
    EXPECT_EQ(bytesOf(w), (std::vector<unsigned char>{3, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0}));

    EXPECT_FALSE(w.CoverAtPos(-1, &count, 4, 1));
    EXPECT_EQ(bytesOf(w)[0], 3);

    // past the capacity: the array grows to the covered end + 512, the length stays
    EXPECT_TRUE(w.CoverAtPos(600, &count, 4, 1));
    EXPECT_EQ(w.GetCapacity(), 1116);
    EXPECT_EQ(w.GetLength(), 12);
    int32_t back = 0;
    // Read straight from the array, because byte 600 lies beyond the length and bytesOf would not
    // include it.
    std::memcpy(&back, w.GetData() + 600, 4);
    EXPECT_EQ(back, 3);
    EXPECT_EQ(bytesOf(w)[4], 20); // the old bytes survived the growth
}

TEST(CDataWriteBuff, ValuesAreLittleEndianInTheirNaturalWidth)
{
    CDataWriteBuff w;
    w.WriteValue(int64_t{0x0102030405060708});
    w.WriteValue(1.5f);
    w.WriteValue(int8_t{-1});
    // 8 + 4 + 1 = 13 bytes without padding between the values. The float 1.5 is 0x3fc00000, stored
    // lowest byte first.
    EXPECT_EQ(bytesOf(w), (std::vector<unsigned char>{8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0xc0, 0x3f, 0xff}));

    CDataReadBuff r(w.GetData(), w.GetLength());
    int64_t big = 0;
    float f = 0;
    int8_t small = 0;
    r.PopValue(big);
    r.PopValue(f);
    r.PopValue(small);
    EXPECT_EQ(big, 0x0102030405060708);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(small, -1);
}

TEST(CDataReadBuff, RemembersAShortReadUntilInit)
{
    // As a string the block claims 9 bytes and has 3. As values it holds one int32 and three spare
    // bytes.
    const unsigned char bytes[] = {9, 0, 0, 0, 'a', 1, 2};
    struct Case {
        const char* name;
        void (*read)(CDataReadBuff&);
        bool shortRead;
    };
    // The flag is set by a read that runs out of bytes, not by one that ends exactly at the end
    // nor by a refused Seek. It lasts until Init, so a caller can do several reads and ask once.
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    const std::vector<Case> cases{
        {"secondValueCut", [](CDataReadBuff& r) { int32_t v = 0; r.PopValue(v); r.PopValue(v); }, true},
        {"exact", [](CDataReadBuff& r) { unsigned char all[7]; r.Read(all, 7, 1); }, false},
        {"stringPastEnd", [](CDataReadBuff& r) { std::string s; r.PopString(s); }, true},
        {"seekIsNoRead", [](CDataReadBuff& r) { r.Seek(9, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDataReadBuff r(bytes, sizeof bytes);
        EXPECT_FALSE(r.HadShortRead());
        c.read(r);
        EXPECT_EQ(r.HadShortRead(), c.shortRead);
        r.Init(bytes, sizeof bytes);
        EXPECT_FALSE(r.HadShortRead());
    }
}

TEST(CDataWriteBuff, SaveToFileWritesTheLengthBytesOrNothing)
{
    testsupport::TempDir dir;
    CDataWriteBuff w;
    w.WriteString("abc");
    const std::string path = dir.file("out.bin").string();
    ASSERT_TRUE(w.SaveToFile(path));
    EXPECT_EQ(testsupport::readWholeFile(path), std::string("\x03\0\0\0abc", 7));

    // Saving does not create the folder; it fails and leaves nothing on disk.
    EXPECT_FALSE(w.SaveToFile(dir.file("missing/out.bin").string()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(CDataReadBuff, PathConstructorLoadsThroughTheFileSearchAndOwnsTheBytes)
{
    testsupport::TempDir dir;
    dir.write("assets/data/sample.bin", std::string("\x02\0\0\0hi", 6));
    engine::FileUtils::getInstance().addSearchPath(dir.str());

    CDataReadBuff loaded("assets/data/sample.bin", nullptr);
    // The bytes must go along with the move, since moved is read after loaded has given them up.
    CDataReadBuff moved = std::move(loaded);
    std::string s;
    moved.PopString(s);
    EXPECT_EQ(s, "hi");
    EXPECT_EQ(moved.GetSize(), 6u);

    CDataReadBuff missing("assets/data/none.bin", nullptr);
    EXPECT_EQ(missing.GetSize(), 0u);
    // A failed load behaves as an empty block, so the value keeps its 9.
    int32_t v = 9;
    missing.PopValue(v);
    EXPECT_EQ(v, 9);

    dir.write("assets/data/empty.bin", "");
    // An existing file without bytes counts as a failed load too.
    EXPECT_FALSE(CDataReadBuff().Load("assets/data/empty.bin"));
}

} // namespace
