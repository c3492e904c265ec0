/*
 * Checks the envelope that precedes the records in a data file, and how the reader copes with old,
 * foreign, cut and damaged files. A writer puts down tag, version and count, and the records
 * follow in its buffer; the reader checks the tag first and then calls back once per record, with
 * the version deciding which fields are read. SampleRecord stands for a typical record and is
 * shared by the round trips and the damage cases. Other layouts, where the tag is optional or
 * nothing but the tag is fixed, are checked at the end.
 */
#include "FrameWork/FW_Util/TaggedFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// A record of a made-up data file whose format grew over three versions.
struct SampleRecord {
    int32_t id = 0;
    std::string name = "none";
    std::vector<int32_t> targets;  // since version 2
    float scale = 1.0f;            // since version 3

    // Takes the fields in the order write() puts them down. A field the version lacks is not
    // touched and keeps its initial value, so this should be called on a fresh record: targets are
    // appended, not replaced.
    void read(CDataReadBuff& buff, int version)
    {
        buff.PopValue(id);
        buff.PopString(name);
        if (version > 1) {
            int32_t n = 0;
            buff.PopValue(n);
            // The count comes from the file, so the loop also ends when fewer than four bytes
            // remain; a negative count gives no rounds.
            for (int32_t i = 0; i < n && buff.GetRemainSize() >= sizeof(int32_t); ++i) {
                int32_t t = 0;
                buff.PopValue(t);
                targets.push_back(t);
            }
        }
        if (version > 2)
            buff.PopValue(scale);
    }
    void write(CDataWriteBuff& buff, int version) const
    {
        buff.WriteValue(id);
        buff.WriteString(name);
        if (version > 1) {
            buff.WriteValue(static_cast<int32_t>(targets.size()));
            for (int32_t t : targets)
                buff.WriteValue(t);
        }
        if (version > 2)
            buff.WriteValue(scale);
    }
};

// A refused file gives an empty table. Records are keyed by id, so a later record replaces an
// earlier one with the same id.
std::map<int32_t, SampleRecord> readSample(const CDataWriteBuff& file, const char* tag = "SampleInfo")
{
    std::map<int32_t, SampleRecord> table;
    TaggedFileReader reader;
    if (!reader.openBytes(file.GetData(), file.GetLength(), tag))
        return table;
    reader.readRecords([&](CDataReadBuff& buff) {
        SampleRecord record;
        record.read(buff, reader.version());
        table[record.id] = record;
    });
    return table;
}

CDataWriteBuff writeSample(int version, const std::vector<SampleRecord>& records)
{
    // The record count sits in the envelope ahead of the records, so it is given before the first
    // one is written.
    TaggedFileWriter writer("SampleInfo", version, static_cast<int>(records.size()));
    for (const auto& r : records)
        r.write(writer.buff(), version);
    return std::move(writer.buff());
}

TEST(TaggedFile, EnvelopeBytesAreTagVersionCount)
{
    TaggedFileWriter writer("Ab", 3, 2);
    // Integers are stored low byte first: a length word of 2, the two letters, version 3 and count
    // 2 make 4 + 2 + 4 + 4 = 14 bytes.
    const std::vector<unsigned char> expected{2, 0, 0, 0, 'A', 'b', 3, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(writer.buff().GetData(), writer.buff().GetData() + writer.buff().GetLength()),
              expected);
    writer.setCount(5);
    // The count starts at 4 + 2 + 4 = 10. It is overwritten in place, so the length stays 14.
    EXPECT_EQ(writer.buff().GetData()[10], 5);
    EXPECT_EQ(writer.buff().GetLength(), 14);
}

TEST(TaggedFile, NewestVersionRoundTrips)
{
    const std::vector<SampleRecord> records{{7, "seven", {1, 2}, 0.5f}, {3, "three", {}, 2.0f}};
    const auto table = readSample(writeSample(3, records));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(7).name, "seven");
    EXPECT_EQ(table.at(7).targets, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(table.at(7).scale, 0.5f);
    EXPECT_EQ(table.at(3).scale, 2.0f);
}

TEST(TaggedFile, OlderVersionLoadsWithLaterFieldsAtTheirDefaults)
{
    const auto table = readSample(writeSample(1, {{7, "seven", {1, 2}, 0.5f}, {8, "eight", {}, 3.0f}}));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(8).name, "eight");
    // Version 1 never wrote the two targets or the scale of 0.5, so the record shows the initial
    // values instead.
    EXPECT_TRUE(table.at(7).targets.empty());
    EXPECT_EQ(table.at(7).scale, 1.0f);
}

TEST(TaggedFile, WrongTagOrEmptyFileLoadsNothing)
{
    EXPECT_TRUE(readSample(writeSample(3, {{1, "x", {}, 1}}), "BevTreeInfo").empty());
    CDataWriteBuff empty;
    EXPECT_TRUE(readSample(empty).empty());
    TaggedFileReader reader;
    EXPECT_FALSE(reader.openBytes(nullptr, 0, "SampleInfo"));
}

TEST(TaggedFile, TruncatedFileKeepsDefaultsAndADamagedCountStops)
{
    CDataWriteBuff file = writeSample(3, {{7, "seven", {4}, 0.5f}, {9, "nine", {5}, 0.25f}});
    // cut the file inside the second record's name, and claim two billion records
    const int32_t hugeCount = 2'000'000'000;
    // The count follows the length word, the ten letters of the tag and the version, at offset 18.
    file.CoverAtPos(4 + 10 + 4, &hugeCount, 4, 1);
    TaggedFileReader reader;
    // The envelope takes 22 bytes, the first record 25 and the second id 4. Six more hold the
    // name's length word and two of its four letters, so the cut falls at 57.
    const unsigned cut = 4 + 10 + 4 + 4 + /*first*/ (4 + 9 + 4 + 4 + 4) + /*second id*/ 4 + 6;
    ASSERT_TRUE(reader.openBytes(file.GetData(), cut, "SampleInfo"));
    EXPECT_EQ(reader.count(), hugeCount);
    std::vector<SampleRecord> read;
    const int n = reader.readRecords([&](CDataReadBuff& buff) {
        read.emplace_back();
        read.back().read(buff, reader.version());
    });
    // The record that met the end of the data is counted too, although it is only partly filled.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(read[0].scale, 0.5f);
    EXPECT_EQ(read[1].id, 9);
    EXPECT_EQ(read[1].name, "");     // its length word ran past the cut
    EXPECT_EQ(read[1].scale, 1.0f);  // never stored
}

TEST(TaggedFile, RecordsThatReadNothingEndTheLoop)
{
    // a huge count with three stray bytes after the envelope: no record can be read from them
    TaggedFileWriter writer("SampleInfo", 3, 2'000'000'000);
    // With fewer bytes than an id needs, the position cannot advance, and a loop that trusted the
    // count would run two billion times.
    writer.buff().Write("\x01\x02\x03", 1, 3);
    TaggedFileReader reader;
    ASSERT_TRUE(reader.openBytes(writer.buff().GetData(), writer.buff().GetLength(), "SampleInfo"));
    int calls = 0;
    EXPECT_EQ(reader.readRecords([&](CDataReadBuff& buff) {
        ++calls;
        SampleRecord().read(buff, reader.version());
    }), 1);
    // One call is needed to find out that nothing can be read; there is no second one.
    EXPECT_EQ(calls, 1);
}

TEST(TaggedFile, ShortReadStopsTheRecordsEvenWithBytesLeft)
{
    // Three bytes after the first record: too few for the next id, so the position stays put.
    CDataWriteBuff file = writeSample(3, {{7, "seven", {}, 0.5f}});
    const int32_t hugeCount = 2'000'000'000;
    file.CoverAtPos(4 + 10 + 4, &hugeCount, 4, 1);
    file.WriteEmpty(3);
    TaggedFileReader reader;
    ASSERT_TRUE(reader.openBytes(file.GetData(), file.GetLength(), "SampleInfo"));
    const int n = reader.readRecords([&](CDataReadBuff& buff) { SampleRecord().read(buff, reader.version()); });
    // The whole record and the failed attempt both count.
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(reader.buff().HadShortRead());
    EXPECT_EQ(reader.resultAfter(n), DataFileResult::Truncated);
    // Bytes are left over, so hasMore() alone cannot tell that reading has stopped; the short read
    // flag and resultAfter() do.
    EXPECT_TRUE(reader.hasMore());
}

// With an optional tag, opening succeeds whether or not the tag is there. A missing tag must leave
// the position at 0 and the version at 0, so that the caller can read the bytes as plain records.
TEST(TaggedFile, OptionalTagFallsBackToTheUntaggedLayout)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool hasTag;
        int version;
        unsigned pos; // where the records start
    };
    // The tagged case starts its records at 4 + 3 + 4 = 11. In the third case the first word
    // claims 200 letters where one byte is left, so it cannot be a tag length.
    const std::vector<Case> cases{
        {"tagged", {3, 0, 0, 0, 'U', 'n', 'i', 2, 0, 0, 0, 42, 0, 0, 0}, true, 2, 11},
        {"untagged", {42, 0, 0, 0, 1, 0, 0, 0}, false, 0, 0},
        {"lengthPastEnd", {200, 0, 0, 0, 1}, false, 0, 0},
        {"otherTag", {3, 0, 0, 0, 'U', 'n', 'x', 2, 0, 0, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaggedFileReader reader;
        ASSERT_TRUE(reader.openBytes(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), "Uni",
                                     TaggedLayout::OptionalTagVersion));
        EXPECT_EQ(reader.hasTag(), c.hasTag);
        EXPECT_EQ(reader.version(), c.version);
        // This layout has no count, so the 42 after the version is left for the caller.
        EXPECT_EQ(reader.count(), 0);
        EXPECT_EQ(reader.buff().GetPos(), c.pos);
        EXPECT_FALSE(reader.buff().HadShortRead()); // the tag check does not count as damage
        EXPECT_TRUE(reader.hasMore());
    }
}

TEST(TaggedFile, TagOnlyLeavesTheRestToTheReader)
{
    const std::vector<unsigned char> bytes{6, 0, 0, 0, 'T', 'i', 'l', 'e', 'E', 'x', 1, 0, 0, 0};
    TaggedFileReader reader;
    ASSERT_TRUE(reader.openBytes(bytes.data(), static_cast<unsigned>(bytes.size()), "TileEx", TaggedLayout::TagOnly));
    int32_t kind = 0;
    // Nothing after the tag has been consumed, so the first word behind it is the caller's to
    // read.
    reader.buff().PopValue(kind);
    EXPECT_EQ(kind, 1);
    // The tag has the same length and differs in its last letter alone, which is enough for a
    // refusal.
    EXPECT_FALSE(reader.openBytes(bytes.data(), static_cast<unsigned>(bytes.size()), "TileEy", TaggedLayout::TagOnly));
}

TEST(TaggedFile, SavedFileReadsBackThroughTheFileUtilities)
{
    testsupport::TempDir dir;
    TaggedFileWriter writer("SampleInfo", 3, 1);
    SampleRecord{4, "four", {8}, 4.0f}.write(writer.buff(), 3);
    const std::string path = dir.file("sample.bin").string();
    ASSERT_TRUE(writer.save(path));
    TaggedFileReader reader;
    ASSERT_TRUE(reader.open(path, "SampleInfo"));
    EXPECT_EQ(reader.version(), 3);
    EXPECT_EQ(reader.count(), 1);
    SampleRecord back;
    reader.readRecords([&](CDataReadBuff& buff) { back.read(buff, reader.version()); });
    EXPECT_EQ(back.name, "four");
    EXPECT_EQ(back.targets, (std::vector<int32_t>{8}));

    // The same reader is opened again on purpose: a failed open must not leave the earlier file's
    // data to be read.
    EXPECT_FALSE(reader.open(path, "SkillInfo"));
    EXPECT_FALSE(reader.open(dir.file("none.bin").string(), "SampleInfo"));
    EXPECT_FALSE(reader.hasMore());
}

} // namespace
