/*
 * Builds small packs byte by byte, opens them with CAssetsFile and checks what it reads, writes
 * back and refuses. A test shapes a RawPack, the fixture writes it to a temporary folder and opens
 * it as pack 1, and the result is judged through the class itself, the raw bytes on disk or the
 * captured log. A pack is a run of sections, each a 32-byte header followed by its data, and a
 * file may continue in later sections linked by nextpos. Positions in the assertions are sums of
 * those sizes.
 */
#include "PackFixture.h"

#include "GameRes/AssetsFile.h"
#include "engine/base/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using packfixture::RawPack;
using packfixture::headerIn;
using packfixture::pattern;
using packfixture::singleSection;

namespace {

const std::string kKey = "#data/chained.bin";
const std::string kOther = "#data/after.bin";

class AssetsFileTest : public ::testing::Test {
protected:
    // Opens the hand-made pack as pack 1.
    void open(const RawPack& raw)
    {
        // Tests that damage a pack call this again with the same object and path, so init() has to
        // replace the pack opened before. A failed ASSERT here ends only this helper, and the test
        // goes on.
        path = dir.write("pack_assets_001.bin", raw.bytes);
        ASSERT_TRUE(pack.init(1, path));
    }

    FILE_INFO info(uint32_t offset, const std::string& key = kKey) const
    {
        return FILE_INFO{assets::hashCode(key), offset, 1, key};
    }

    std::string readBack(const FILE_INFO& file)
    {
        // Starts at an odd value so that a read which returns data without setting the size gives
        // a string of the wrong length.
        unsigned size = 12345;
        auto bytes = pack.read(file, size, false);
        return bytes ? std::string(reinterpret_cast<char*>(bytes.get()), size) : std::string("<null>");
    }

    std::string onDisk() const { return packfixture::readPack(path); }

    // A file of 100 + 50 + 50 bytes in three sections, followed by another file.
    void openThreeSections(const std::string& content)
    {
        // With 32-byte headers the sections start at 0, 132 and 214, the other file at 296, and
        // the pack ends at 348.
        RawPack raw;
        FILE_HEADER first = singleSection(kKey, 200);
        first.length = 100;
        // Counts the continuations and not the first section, so three sections give 2.
        first.sectionCount = 2;
        const uint32_t at = raw.add(first, content.substr(0, 100));
        FILE_HEADER second;
        second.tag = 1;
        second.sectionKind = 1;
        // A continuation's total is its own 50 bytes; the 200 of the whole file stands in the
        // first header.
        second.length = second.totalSize = 50;
        const uint32_t secondAt = raw.add(second, content.substr(100, 50));
        const uint32_t thirdAt = raw.add(second, content.substr(150, 50));
        // A link can be written only once its target has been added and has a position, so both
        // headers are patched afterwards.
        first.nextpos = secondAt;
        raw.patch(at, first);
        FILE_HEADER linked = raw.headerAt(secondAt);
        linked.nextpos = thirdAt;
        raw.patch(secondAt, linked);
        sections = {at, secondAt, thirdAt};
        // Placed straight behind the chain, so a write that runs over the end of the third section
        // shows up when this file is read back.
        otherAt = raw.add(singleSection(kOther, 20), pattern(20, 99));
        open(raw);
    }

    testsupport::TempDir dir;
    std::string path;
    CAssetsFile pack;
    std::vector<uint32_t> sections;
    uint32_t otherAt = 0;
};

TEST_F(AssetsFileTest, FileInThreeSectionsReadsBackWhole)
{
    const std::string content = pattern(200, 1);
    openThreeSections(content);
    EXPECT_EQ(readBack(info(0)), content);
    EXPECT_EQ(pack.getFileLength(info(0)), 200u);

    unsigned size = 0;
    // Text mode ends the buffer with a zero byte that the reported size leaves out: 200 bytes of
    // content, then a zero at index 200.
    auto text = pack.read(info(0), size, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 200u);
    EXPECT_EQ(text[200], 0);
}

TEST_F(AssetsFileTest, ChainedFileReadsStraightIntoTheCallersBuffer)
{
    const std::string content = pattern(200, 5);
    openThreeSections(content);
    std::vector<unsigned char> buffer;
    uint32_t asked = 0;
    // The reader asks for a destination of the total size. One call per section would leave asked
    // at 50, and the 0xEE fill shows bytes that were never written.
    const auto intoBuffer = [&](uint32_t totalSize) {
        asked = totalSize;
        buffer.assign(totalSize, 0xEE);
        return buffer.data();
    };
    ASSERT_TRUE(pack.readInto(info(0), intoBuffer));
    EXPECT_EQ(asked, 200u) << "asked for the whole file once";
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
    ASSERT_TRUE(pack.readInto(info(otherAt, kOther), intoBuffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), pattern(20, 99));

    engine::LogCapture log;
    EXPECT_FALSE(pack.readInto(info(0), [](uint32_t) { return nullptr; })) << "no buffer, no read";
    EXPECT_TRUE(log.contains("<CAssetsFile>read failed:#data/chained.bin"));
    FILE_INFO elsewhere = info(0);
    elsewhere.tag = 2;
    EXPECT_FALSE(pack.readInto(elsewhere, intoBuffer));
}

// The size of 200 from the first header is kept: 100 + 50 bytes come from the two sections that
// can be reached, and the last 50 are zero. The returned data alone does not tell that the chain
// was broken; the log does.
TEST_F(AssetsFileTest, BrokenLinkStopsTheChainButKeepsTheTotalSize)
{
    const std::string content = pattern(200, 2);
    openThreeSections(content);
    // The second section now points past the end of the pack.
    std::string bytes = onDisk();
    FILE_HEADER second = headerIn(bytes, sections[1]);
    second.nextpos = static_cast<uint32_t>(bytes.size()) + 64;
    RawPack raw{bytes};
    raw.patch(sections[1], second);
    open(raw);

    engine::LogCapture log;
    EXPECT_EQ(readBack(info(0)), content.substr(0, 150) + std::string(50, '\0'));
    EXPECT_TRUE(log.contains("<CAssetsFile>read nextpos <= 0 || nextpos >= m_packageLen"));
}

TEST_F(AssetsFileTest, DamagedHeadersAreRefusedWithoutReadingPastThePack)
{
    struct Case {
        const char* name;
        void (*damage)(FILE_HEADER& first, FILE_HEADER& second);
        const char* log;
    };
    // The file is 100 + 50 + 50 = 200 bytes. A first section of 201 exceeds the total on its own,
    // and a second of 80 makes 100 + 80 + 50 = 230. A total of 0xF0000000 cannot fit in a pack of
    // 348 bytes.
    const Case cases[] = {
        {"other hash", [](FILE_HEADER& f, FILE_HEADER&) { f.hashCode ^= 1; },
         "<CAssetsFile>read warning:#data/chained.bin -- _header.hashCode != _fileinfo.hash_code"},
        {"total zero", [](FILE_HEADER& f, FILE_HEADER&) { f.totalSize = 0; },
         "<CAssetsFile>read warning:#data/chained.bin -- _header.total_size <= 0"},
        {"total beyond the pack", [](FILE_HEADER& f, FILE_HEADER&) { f.totalSize = 0xF0000000u; },
         "<CAssetsFile>read failed:#data/chained.bin"},
        {"first section longer than the file", [](FILE_HEADER& f, FILE_HEADER&) { f.length = 201; },
         "<CAssetsFile>read failed:#data/chained.bin"},
        {"chain holding more than the file", [](FILE_HEADER&, FILE_HEADER& s) { s.length = 80; },
         "<CAssetsFile>read failed:#data/chained.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an undamaged pack, so the damages do not add up.
        openThreeSections(pattern(200, 3));
        RawPack raw{onDisk()};
        FILE_HEADER first = raw.headerAt(sections[0]);
        FILE_HEADER second = raw.headerAt(sections[1]);
        c.damage(first, second);
        raw.patch(sections[0], first);
        raw.patch(sections[1], second);
        open(raw);
        // Begun after open(), so the expected text can come only from the read below.
        engine::LogCapture log;
        EXPECT_EQ(readBack(info(0)), "<null>");
        EXPECT_TRUE(log.contains(c.log));
    }
}

TEST_F(AssetsFileTest, ReadsOfAnotherPackOrPastTheEndFail)
{
    RawPack raw;
    raw.add(singleSection(kKey, 10), pattern(10, 4));
    open(raw);
    FILE_INFO elsewhere = info(0);
    elsewhere.tag = 2;
    EXPECT_EQ(readBack(elsewhere), "<null>");
    EXPECT_EQ(pack.getFileLength(elsewhere), 0u);

    engine::LogCapture log;
    // The pack is 42 bytes long, so a 32-byte header at 30 would end at 62 and cannot be read
    // whole.
    EXPECT_EQ(readBack(info(30)), "<null>");
    EXPECT_TRUE(log.contains("<CAssetsFile>read error!"));
    EXPECT_TRUE(log.contains("<CAssetsFile>read failed:#data/chained.bin"));
    EXPECT_EQ(pack.getFileLength(info(30)), 0u);
    EXPECT_TRUE(log.contains("<CAssetsFile>getFileLength failed:#data/chained.bin"));

    // A data cut short by the end of the pack.
    RawPack cut;
    // The header promises 10 bytes and 6 follow, so the data would end at 42 in a pack of 38. The
    // read gives nothing rather than a short result.
    cut.add(singleSection(kKey, 10), pattern(6, 4));
    open(cut);
    EXPECT_EQ(readBack(info(0)), "<null>");
}

TEST_F(AssetsFileTest, FileLengthTellsWhyItIsUnknown)
{
    RawPack raw;
    raw.add(singleSection(kKey, 10), pattern(10, 5));
    FILE_HEADER empty = singleSection(kOther, 0);
    const uint32_t emptyAt = raw.add(empty, "");
    open(raw);
    engine::LogCapture log;
    EXPECT_EQ(pack.getFileLength(info(0)), 10u);
    // Offset 0 holds the header of the other key, so the hashes differ; the result is 0 and the
    // log gives the reason.
    EXPECT_EQ(pack.getFileLength(info(0, kOther)), 0u);
    EXPECT_TRUE(log.contains("<CAssetsFile>getFileLength error:#data/after.bin -- hashCode diff"));
    EXPECT_EQ(pack.getFileLength(info(emptyAt, kOther)), 0u);
    EXPECT_TRUE(log.contains("<CAssetsFile>getFileLength error:#data/after.bin -- total_size < 0"));
}

TEST_F(AssetsFileTest, MissingOrEmptyPackIsRefused)
{
    engine::LogCapture log;
    CAssetsFile missing;
    EXPECT_FALSE(missing.init(3, dir.str() + "pack_assets_003.bin"));
    EXPECT_TRUE(log.contains("<CAssetsFile>init error: 3," + dir.str() + "pack_assets_003.bin"));
    CAssetsFile empty;
    EXPECT_FALSE(empty.init(4, dir.write("pack_assets_004.bin", "")));
    EXPECT_TRUE(log.contains("<CAssetsFile>init error: 4,"));
}

TEST_F(AssetsFileTest, AddAppendsAtTheEndAndStampsPositionAndTag)
{
    RawPack raw;
    raw.add(singleSection(kOther, 20), pattern(20, 6));
    open(raw);
    const std::string content = pattern(70, 7);
    FILE_HEADER header = singleSection(kKey, 70, 9);
    // add() changes the caller's header: pos becomes the old end of the pack, 32 + 20 = 52, and
    // tag becomes the number of the pack, whatever the header held before.
    ASSERT_TRUE(pack.add(header, reinterpret_cast<const unsigned char*>(content.data())));
    EXPECT_EQ(header.pos, 52u);
    EXPECT_EQ(header.tag, 1u);
    EXPECT_EQ(pack.getLength(), 52u + 32 + 70);
    EXPECT_EQ(readBack(info(52)), content);
    EXPECT_EQ(headerIn(onDisk(), 52).tag, 1u);
}

TEST_F(AssetsFileTest, RewriteWithFewerBytesZeroesTheRestOfTheSection)
{
    RawPack raw;
    raw.add(singleSection(kKey, 100), pattern(100, 8));
    otherAt = raw.add(singleSection(kOther, 20), pattern(20, 9));
    open(raw);
    const std::string content = pattern(60, 10);
    // The 100-byte section stays where it is: 60 bytes are written at 32 and bytes 92 to 131 are
    // zeroed, so the pack keeps its 184 bytes and the file behind does not move.
    ASSERT_TRUE(pack.update(info(0), singleSection(kKey, 60), reinterpret_cast<const unsigned char*>(content.data())));

    const std::string bytes = onDisk();
    EXPECT_EQ(bytes.size(), 2u * 32 + 120);
    EXPECT_EQ(bytes.substr(32, 60), content);
    EXPECT_EQ(bytes.substr(92, 40), std::string(40, '\0'));
    EXPECT_EQ(headerIn(bytes, 0).totalSize, 60u);
    EXPECT_EQ(readBack(info(0)), content);
    EXPECT_EQ(readBack(info(otherAt, kOther)), pattern(20, 9));
}

TEST_F(AssetsFileTest, RewriteWithMoreBytesGainsASectionAtTheEnd)
{
    RawPack raw;
    raw.add(singleSection(kKey, 100), pattern(100, 11));
    otherAt = raw.add(singleSection(kOther, 20), pattern(20, 12));
    open(raw);
    const uint32_t end = static_cast<uint32_t>(raw.bytes.size());
    const std::string content = pattern(150, 13);
    // The section cannot grow in place, as the other file begins at 132. The first 100 bytes go
    // there and the last 50 into a new section at the old end, 184.
    ASSERT_TRUE(pack.update(info(0), singleSection(kKey, 150), reinterpret_cast<const unsigned char*>(content.data())));

    const std::string bytes = onDisk();
    const FILE_HEADER first = headerIn(bytes, 0);
    EXPECT_EQ(first.sectionCount, 1u);
    EXPECT_EQ(first.nextpos, end);
    EXPECT_EQ(first.totalSize, 150u);
    EXPECT_EQ(first.length, 100u);
    const FILE_HEADER added = headerIn(bytes, end);
    EXPECT_EQ(added.pos, end);
    EXPECT_EQ(added.sectionKind, 1u);
    EXPECT_EQ(added.length, 50u);
    EXPECT_EQ(added.totalSize, 50u);
    // A section added by a rewrite carries the hash of its file, as update() refuses a chain in
    // which a section has the hash of another one.
    EXPECT_EQ(added.hashCode, assets::hashCode(kKey));
    EXPECT_EQ(added.tag, 1u);
    EXPECT_EQ(bytes.size(), end + 32u + 50);
    EXPECT_EQ(readBack(info(0)), content);
    EXPECT_EQ(readBack(info(otherAt, kOther)), pattern(20, 12));
}

TEST_F(AssetsFileTest, RewriteThatFitsTheChainEndsItWhereTheDataEnds)
{
    openThreeSections(pattern(200, 14));
    const std::string content = pattern(160, 15);
    // 160 bytes fill 100 + 50 and leave 10 for the third section, whose length and total shrink to
    // that while its other 40 bytes are zeroed.
    ASSERT_TRUE(pack.update(info(0), singleSection(kKey, 160), reinterpret_cast<const unsigned char*>(content.data())));

    const std::string bytes = onDisk();
    const FILE_HEADER first = headerIn(bytes, sections[0]);
    EXPECT_EQ(first.sectionCount, 2u);
    EXPECT_EQ(first.totalSize, 160u);
    EXPECT_EQ(first.length, 100u);
    EXPECT_EQ(headerIn(bytes, sections[1]).length, 50u);
    const FILE_HEADER third = headerIn(bytes, sections[2]);
    EXPECT_EQ(third.length, 10u);
    EXPECT_EQ(third.totalSize, 10u);
    EXPECT_EQ(third.nextpos, 0u);
    EXPECT_EQ(bytes.substr(sections[2] + 32 + 10, 40), std::string(40, '\0'));
    EXPECT_EQ(readBack(info(0)), content);
    EXPECT_EQ(readBack(info(otherAt, kOther)), pattern(20, 99));
}

TEST_F(AssetsFileTest, RewriteThatEndsInTheSecondSectionZeroesTheThird)
{
    openThreeSections(pattern(200, 16));
    const std::string content = pattern(120, 17);
    // 120 bytes need 100 + 20, so one continuation remains. The unused third section is wiped
    // together with its header, 82 bytes in all, and its space stays in the pack.
    ASSERT_TRUE(pack.update(info(0), singleSection(kKey, 120), reinterpret_cast<const unsigned char*>(content.data())));

    const std::string bytes = onDisk();
    EXPECT_EQ(headerIn(bytes, sections[0]).sectionCount, 1u);
    EXPECT_EQ(headerIn(bytes, sections[1]).length, 20u);
    EXPECT_EQ(bytes.substr(sections[2], 32 + 50), std::string(82, '\0'));
    EXPECT_EQ(readBack(info(0)), content);
}

TEST_F(AssetsFileTest, RewriteOfAChainIntoTheFirstSectionZeroesEveryContinuation)
{
    openThreeSections(pattern(200, 18));
    const std::string content = pattern(80, 19);
    ASSERT_TRUE(pack.update(info(0), singleSection(kKey, 80), reinterpret_cast<const unsigned char*>(content.data())));

    const std::string bytes = onDisk();
    EXPECT_EQ(headerIn(bytes, sections[0]).sectionCount, 0u);
    EXPECT_EQ(bytes.substr(sections[0] + 32 + 80, 20), std::string(20, '\0'));
    EXPECT_EQ(bytes.substr(sections[1], 2 * (32 + 50)), std::string(2 * 82, '\0'));
    EXPECT_EQ(readBack(info(0)), content);
    EXPECT_EQ(readBack(info(otherAt, kOther)), pattern(20, 99));
}

TEST_F(AssetsFileTest, RewriteLargerThanAChainFillsItAndLinksANewSection)
{
    openThreeSections(pattern(200, 20));
    const uint32_t end = static_cast<uint32_t>(onDisk().size());
    const std::string content = pattern(260, 21);
    // 260 bytes take 100 + 50 + 50 from the chain and 60 from a new section at 348. That one is
    // linked from the last section, so the first header keeps its nextpos and its count goes from
    // 2 to 3.
    ASSERT_TRUE(pack.update(info(0), singleSection(kKey, 260), reinterpret_cast<const unsigned char*>(content.data())));

    const std::string bytes = onDisk();
    const FILE_HEADER first = headerIn(bytes, sections[0]);
    EXPECT_EQ(first.sectionCount, 3u);
    EXPECT_EQ(first.nextpos, sections[1]);
    EXPECT_EQ(headerIn(bytes, sections[2]).nextpos, end);
    EXPECT_EQ(headerIn(bytes, end).length, 60u);
    EXPECT_EQ(readBack(info(0)), content);
    EXPECT_EQ(readBack(info(otherAt, kOther)), pattern(20, 99));
}

// A refused rewrite must not leave half a change, so the chain has to be checked to its end before
// the first byte is written. Damage in the third section is therefore refused even for 150 bytes,
// which would fit into the first two.
TEST_F(AssetsFileTest, RefusedRewritesLeaveThePackUnchanged)
{
    struct Case {
        const char* name;
        void (*damage)(FILE_INFO& file, FILE_HEADER& first, FILE_HEADER& second, FILE_HEADER& third);
        // Differs where the size matters: 240 is below the claimed total of 250 but above the 200
        // bytes the chain really holds.
        uint32_t newSize;
        const char* log;
    };
    // In the 348-byte pack, 4000 and 9000 lie beyond the end, and 40 falls into the first
    // section's own data, which runs from 32 to 131. In the last two cases the sections hold 200
    // bytes while the first header says 160 or 250.
    const Case cases[] = {
        {"other pack", [](FILE_INFO& i, FILE_HEADER&, FILE_HEADER&, FILE_HEADER&) { i.tag = 2; }, 150,
         "<CAssetsFile update> tag n/a"},
        {"header past the end", [](FILE_INFO& i, FILE_HEADER&, FILE_HEADER&, FILE_HEADER&) { i.offset = 4000; }, 150,
         "<CAssetsFile update>ERROR read failed:#data/chained.bin"},
        {"other hash", [](FILE_INFO&, FILE_HEADER& f, FILE_HEADER&, FILE_HEADER&) { f.hashCode ^= 1; }, 150,
         "<CAssetsFile update>ERROR:#data/chained.bin ,hashCode n/a"},
        {"total zero", [](FILE_INFO&, FILE_HEADER& f, FILE_HEADER&, FILE_HEADER&) { f.totalSize = 0; }, 150,
         "<CAssetsFile update>ERROR:#data/chained.bin , size <= 0"},
        {"link past the end", [](FILE_INFO&, FILE_HEADER&, FILE_HEADER& s, FILE_HEADER&) { s.nextpos = 9000; }, 150,
         "<CAssetsFile update>section info: #data/chained.bin "},
        {"link to nothing", [](FILE_INFO&, FILE_HEADER&, FILE_HEADER& s, FILE_HEADER&) { s.nextpos = 0; }, 150,
         "<CAssetsFile update>section info: #data/chained.bin "},
        {"section of another file", [](FILE_INFO&, FILE_HEADER&, FILE_HEADER&, FILE_HEADER& t) { t.hashCode = 7; }, 150,
         "<CAssetsFile update>section hashcode: #data/chained.bin "},
        {"section running past the pack", [](FILE_INFO&, FILE_HEADER&, FILE_HEADER&, FILE_HEADER& t) { t.length = 5000; },
         150, "<CAssetsFile update>section pos or len: #data/chained.bin "},
        {"chain looping back", [](FILE_INFO&, FILE_HEADER&, FILE_HEADER& s, FILE_HEADER&) { s.nextpos = s.pos; }, 150,
         "<CAssetsFile update>section pos or len: #data/chained.bin "},
        {"section inside the first", [](FILE_INFO&, FILE_HEADER& f, FILE_HEADER&, FILE_HEADER&) { f.nextpos = 40; },
         150, "<CAssetsFile update>section"},
        {"empty continuation", [](FILE_INFO&, FILE_HEADER&, FILE_HEADER&, FILE_HEADER& t) { t.length = 0; }, 150,
         "<CAssetsFile update>section pos or len: #data/chained.bin "},
        {"chain holding more than its total",
         [](FILE_INFO&, FILE_HEADER& f, FILE_HEADER&, FILE_HEADER&) { f.totalSize = 160; }, 170,
         "<CAssetsFile update>DEBUG ERROR 2"},
        {"chain holding less than its total",
         [](FILE_INFO&, FILE_HEADER& f, FILE_HEADER&, FILE_HEADER&) { f.totalSize = 250; }, 240,
         "<CAssetsFile update>section pos or len: #data/chained.bin "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openThreeSections(pattern(200, 22));
        RawPack raw{onDisk()};
        FILE_INFO file = info(sections[0]);
        FILE_HEADER first = raw.headerAt(sections[0]);
        FILE_HEADER second = raw.headerAt(sections[1]);
        FILE_HEADER third = raw.headerAt(sections[2]);
        c.damage(file, first, second, third);
        raw.patch(sections[0], first);
        raw.patch(sections[1], second);
        raw.patch(sections[2], third);
        open(raw);
        const std::string content = pattern(c.newSize, 23);
        engine::LogCapture log;
        EXPECT_FALSE(pack.update(file, singleSection(kKey, c.newSize), reinterpret_cast<const unsigned char*>(content.data())));
        EXPECT_TRUE(log.contains(c.log));
        // raw.bytes is the pack as damaged and written by open(), so equality means that update()
        // changed nothing.
        EXPECT_EQ(onDisk(), raw.bytes);
    }
}

TEST_F(AssetsFileTest, PlainTransfersOfNothingFail)
{
    RawPack raw;
    raw.add(singleSection(kKey, 10), pattern(10, 24));
    open(raw);
    engine::LogCapture log;
    char byte = 0;
    // A size of 0 counts as a failure for zeroing, reading and writing alike, not as an empty
    // success.
    EXPECT_FALSE(pack.zeroData(0, 0));
    EXPECT_TRUE(log.contains("<CAssetsFile zeroData> zero_size error"));
    EXPECT_FALSE(pack.readData(0, &byte, 0));
    EXPECT_TRUE(log.contains("<CAssetsFile>read error!"));
    EXPECT_FALSE(pack.writeData(0, &byte, 0));
    EXPECT_TRUE(log.contains("<CAssetsFile>write error!"));
    EXPECT_TRUE(pack.zeroData(32, 10));
    EXPECT_EQ(onDisk().substr(32), std::string(10, '\0'));
}

} // namespace
