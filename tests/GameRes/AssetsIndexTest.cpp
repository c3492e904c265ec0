/*
 * Feeds hand-made bytes to the parsers of the pack index files and checks the tables they return,
 * along with the name hash that keys several of them. The parsers differ in how they treat damage:
 * a leftover too short for an entry is ignored in the record, size and tag lists, while a record
 * with a cut or overlong key or a wrong hash makes parseRecords() fail as a whole. The sub-pack
 * table refuses a cut inside a record. Where a test uses an encoder, its output goes back through
 * the parser.
 */
#include "GameRes/AssetsIndex.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using assets::Bytes;

void appendRaw(Bytes& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// A record with a chosen stored length and hash, for records a writer would never produce.
void appendRecord(Bytes& out, const std::string& key, uint32_t nameLength, uint32_t hash, uint32_t pos = 0)
{
    // The first field is the record's own offset in the buffer, taken before anything is appended.
    // The length is stored as given and need not match the key.
    const SIMPLE_HEADER header{static_cast<uint32_t>(out.size()), 1, pos, hash, nameLength};
    appendRaw(out, &header, sizeof header);
    appendRaw(out, key.data(), key.size());
}

void appendRecord(Bytes& out, const std::string& key, uint32_t pos = 0)
{
    appendRecord(out, key, uint32_t(key.size()), assets::hashCode(key), pos);
}

TEST(AssetsHashCode, FoldsAsciiCaseOnlyAndStartsFromZero)
{
    struct Case {
        std::string key;
        uint32_t hash;
    };
    // Folding goes to upper case, as "a" yields 0x41, the code of 'A'. The last two keys are é and
    // É in UTF-8, which differ only in case and still hash differently.
    const Case cases[] = {
        {"", 0},
        {"a", 0x41},
        {"#data/a.bin", 0x2ed80eaa},
        {"#DATA/A.BIN", 0x2ed80eaa},
        {"#data/eff_info.bin", 0xd18d0b7b},
        {"\xc3\xa9", 0xc3013250}, // bytes from 0x80 up are taken as they are
        {"\xc3\x89", 0xc3013270},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assets::hashCode(c.key), c.hash) << c.key;
}

TEST(AssetsRecordFile, ReadsRecordsAndIgnoresAShortTail)
{
    Bytes bytes;
    appendRecord(bytes, "#data/a.bin", 10);
    appendRecord(bytes, "#data/b.bin", 20);
    appendRecord(bytes, "#DATA/A.BIN", 30); // the same hash: replaces the first
    // 510 bytes is the longest key accepted; the next test shows 511 failing.
    appendRecord(bytes, std::string(510, 'k'), 40);
    // 20 bytes are the size of a header with no key behind it, which counts as a tail and not as a
    // damaged record.
    bytes.resize(bytes.size() + 20, 0xEE);
    assets::FileTable table;
    ASSERT_TRUE(assets::parseRecords(bytes.data(), bytes.size(), table));
    ASSERT_EQ(table.size(), 3u);
    const FILE_INFO& a = table.at(assets::hashCode("#data/a.bin"));
    EXPECT_EQ(a.key, "#DATA/A.BIN");
    EXPECT_EQ(a.offset, 30u);
    EXPECT_EQ(a.tag, 1u);
    EXPECT_EQ(table.at(assets::hashCode("#data/b.bin")).offset, 20u);
}

TEST(AssetsRecordFile, DamagedRecordsMakeTheFileUnusable)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes cut;
    appendRecord(cut, "#data/a.bin");
    appendRecord(cut, "#data/long-name.bin");
    cut.resize(cut.size() - 5); // more than 20 bytes remain, but not the whole key
    Bytes tooLong;
    appendRecord(tooLong, std::string(511, 'k'));
    Bytes wrongHash;
    appendRecord(wrongHash, "#data/a.bin", 11, assets::hashCode("#data/b.bin"));
    const Case cases[] = {{"key cut short", cut}, {"key over 510 bytes", tooLong}, {"wrong hash", wrongHash}};
    for (const Case& c : cases) {
        assets::FileTable table;
        EXPECT_FALSE(assets::parseRecords(c.bytes.data(), c.bytes.size(), table)) << c.name;
    }
}

TEST(AssetsSizeList, KeepsEachEntrysOffset)
{
    Bytes bytes;
    for (uint32_t value : {0x11u, 100u, 0x22u, 200u, 0x11u, 300u})
        appendRaw(bytes, &value, 4);
    bytes.resize(bytes.size() + 5, 0xEE);
    const assets::SizeList list = assets::parseSizeList(bytes.data(), bytes.size());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0x11).size, 300u);
    // The second entry for 0x11 replaces the first, offset included: entries take 8 bytes, so the
    // third one starts at 16.
    EXPECT_EQ(list.at(0x11).offset, 16u);
    EXPECT_EQ(list.at(0x22).offset, 8u);
    EXPECT_EQ(list.at(0x22).state, SIZE_INFO::Unchanged);
}

TEST(AssetsTagList, MaximumThenPresentPacks)
{
    const Bytes encoded = assets::encodeTagList({5, {1, 3, 2}});
    Bytes bytes = encoded;
    bytes.resize(bytes.size() + 3, 0xEE);
    const assets::TagList tags = assets::parseTagList(bytes.data(), bytes.size());
    EXPECT_EQ(tags.maxTag, 5);
    EXPECT_EQ(tags.present, (std::vector<int>{1, 3, 2}));

    // Three bytes are too few for the leading maximum, and the parser answers with 0 and no packs.
    const assets::TagList shortList = assets::parseTagList(encoded.data(), 3);
    EXPECT_EQ(shortList.maxTag, 0);
    EXPECT_TRUE(shortList.present.empty());
}

TEST(AssetsSubPackTable, RoundTripsInFragmentOrderAndRefusesCutRecords)
{
    assets::SubPackTable table;
    table["map/2/"] = {2, "map/2/", ""};
    table["effect/big/"] = {3, "effect/big/", "effect/small/"};
    const Bytes bytes = assets::encodeSubPackTable(table);
    assets::SubPackTable read;
    ASSERT_TRUE(assets::parseSubPackTable(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.begin()->first, "effect/big/");
    EXPECT_EQ(read.at("effect/big/").substitute, "effect/small/");
    EXPECT_EQ(read.at("effect/big/").tag, 3);
    EXPECT_EQ(read.at("map/2/").tag, 2);

    // Only a cut between the two records leaves a whole table.
    const size_t firstRecord = assets::encodeSubPackTable({*table.begin()}).size();
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        assets::SubPackTable partial;
        EXPECT_EQ(assets::parseSubPackTable(bytes.data(), cut, partial), cut == firstRecord) << "cut at " << cut;
    }
    // Four 0xFF bytes make -1 as a signed 32-bit number, which must be refused as well.
    Bytes negative(4, 0xFF);
    assets::SubPackTable none;
    EXPECT_FALSE(assets::parseSubPackTable(negative.data(), negative.size(), none));
}

TEST(AssetsSubPackMd5, OneDigestPerPackFromTwo)
{
    const std::string text = std::string(32, 'a') + std::string(32, 'b') + "cccc";
    // Digests are 32 characters each with no separator, the first belonging to pack 2. The four
    // characters left at the end are too few for another, so pack 4 gets no entry.
    const auto digests = assets::parseSubPackMd5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 4);
    ASSERT_EQ(digests.size(), 2u);
    EXPECT_EQ(digests.at(2), std::string(32, 'a'));
    EXPECT_EQ(digests.at(3), std::string(32, 'b'));
}

} // namespace
