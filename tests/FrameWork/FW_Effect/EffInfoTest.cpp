/*
 * Checks the effect info table in two layers: the tagged binary format, read and written by
 * effinfo::readTable and writeTable, and the defaults, edits and file handling that CSimpleEffMgr
 * puts on top. The format tests build byte buffers in memory with TaggedFileWriter, so damaged
 * headers and old versions need no files on disk. The manager tests work on its shared instance,
 * which is destroyed after each of them so that entries do not carry over.
 */
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/EffInfo.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A file of the given version whose records hold `fields` int32 values each.
CDataWriteBuff fileOf(const char* tag, int version, const std::vector<std::vector<int32_t>>& records)
{
    TaggedFileWriter file(tag, version, int(records.size()));
    for (const auto& record : records)
        for (int32_t value : record)
            file.buff().WriteValue(value);
    // The buffer belongs to the local writer and is reached through a call, so it would not be
    // moved out implicitly.
    return std::move(file.buff());
}

// A field added to EffInfo must be added here as well, or its loss in reading or writing goes
// unnoticed.
bool sameInfo(const EffInfo& a, const EffInfo& b)
{
    return a.id == b.id && a.spotX == b.spotX && a.spotY == b.spotY && a.fps == b.fps && a.scale == b.scale &&
           a.dirType == b.dirType;
}

TEST(EffInfoFile, RecordsReadByVersionWithTheMissingFieldsZero)
{
    struct Case {
        int version;
        std::vector<int32_t> record;
        EffInfo expected;
    };
    // Values run in the order id, spotX, spotY, fps, scale, dirType. Version 1 stops after fps and
    // version 2 after scale.
    const Case cases[] = {
        {1, {7, 10, 20, 12}, {7, 10, 20, 12, 0, 0}},
        {2, {7, 10, 20, 12, 90}, {7, 10, 20, 12, 90, 0}},
        {3, {7, 10, 20, 12, 90, 2}, {7, 10, 20, 12, 90, 2}},
        // Versions the game does not know are read as the newest layout.
        {9, {7, 10, 20, 12, 90, 1}, {7, 10, 20, 12, 90, 1}},
    };
    for (const Case& c : cases) {
        // The record goes in twice. Reading the wrong number of values per record would give the
        // second one a different id; read correctly, both have id 7 and share one table entry.
        const CDataWriteBuff bytes = fileOf("EffInfo", c.version, {c.record, c.record});
        EffInfoTable table;
        EXPECT_EQ(effinfo::readTable(bytes.GetData(), unsigned(bytes.GetLength()), table), DataFileResult::Complete)
            << "version " << c.version;
        ASSERT_EQ(table.size(), 1u) << "version " << c.version;
        EXPECT_TRUE(sameInfo(table.at(7), c.expected)) << "version " << c.version;
    }
}

TEST(EffInfoFile, AnotherTagOrNoDataLeavesTheTableEmpty)
{
    const CDataWriteBuff wrongTag = fileOf("FpsInfo", 3, {{1, 2, 3, 4, 5, 6}});
    // Starts out filled, so an empty table afterwards proves that a rejected read clears old
    // entries.
    EffInfoTable table{{5, EffInfo{5, 1, 1, 1, 1, 1}}};
    EXPECT_EQ(effinfo::readTable(wrongTag.GetData(), unsigned(wrongTag.GetLength()), table), DataFileResult::Rejected);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(effinfo::readTable(nullptr, 0, table), DataFileResult::Rejected);
    EXPECT_TRUE(table.empty());
}

TEST(EffInfoFile, ACountLargerThanTheDataReadsWhatIsThereAndSaysSo)
{
    // The header promises a million records but only one follows. The complete record is kept, and
    // the result differs from both Complete and Rejected.
    TaggedFileWriter file("EffInfo", 3, 1000000);
    for (int32_t value : {4, 1, 2, 3, 4, 5})
        file.buff().WriteValue(value);
    EffInfoTable table;
    EXPECT_EQ(effinfo::readTable(file.buff().GetData(), unsigned(file.buff().GetLength()), table), DataFileResult::Truncated);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(4).dirType, 5);
}

TEST(EffInfoFile, WrittenAtTheNewestVersionInIdentifierOrderAndReadBack)
{
    const EffInfoTable table{{30, EffInfo{30, 1, 2, 3, 4, 5}}, {-2, EffInfo{-2, 6, 7, 8, 9, 1}}};
    const CDataWriteBuff bytes = effinfo::writeTable(table);
    TaggedFileReader reader;
    ASSERT_TRUE(reader.openBytes(bytes.GetData(), unsigned(bytes.GetLength()), "EffInfo"));
    EXPECT_EQ(reader.version(), 3);
    EXPECT_EQ(reader.count(), 2);
    int32_t firstId = 0;
    reader.buff().PopValue(firstId);
    // Order is by signed value, so -2 comes before 30 although it was listed second.
    EXPECT_EQ(firstId, -2);
    // Two records of six int32 values take 48 bytes, and 44 remain after the first id. The sizeof
    // form holds only while EffInfo is exactly those values without padding.
    EXPECT_EQ(reader.buff().GetRemainSize(), 2 * sizeof(EffInfo) - sizeof(int32_t));

    EffInfoTable back;
    EXPECT_EQ(effinfo::readTable(bytes.GetData(), unsigned(bytes.GetLength()), back), DataFileResult::Complete);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(sameInfo(back.at(30), table.at(30)));
    EXPECT_TRUE(sameInfo(back.at(-2), table.at(-2)));
}

class EffInfoDefaults : public testing::Test {
protected:
    // FileUtils goes too, because one test redirects its writable folder and search path.
    void TearDown() override
    {
        CSimpleEffMgr::destroyInstance();
        engine::FileUtils::destroyInstance();
    }
    static CSimpleEffMgr& mgr() { return *CSimpleEffMgr::getInstance(); }
};

TEST_F(EffInfoDefaults, AnEffectWithoutAnEntryGetsTheDefaults)
{
    int x = 0, y = 0;
    mgr().GetEffInfoSpot(99, x, y);
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 325);
    EXPECT_FLOAT_EQ(mgr().GetEffInfoFPS(99), 10.0f);
    // The table stores scale as a percentage, while the getter returns a factor.
    EXPECT_FLOAT_EQ(mgr().GetEffInfoScale(99), 0.8f);
    EXPECT_EQ(mgr().GetEffInfoDirType(99), 0);
}

TEST_F(EffInfoDefaults, EditingTheTable)
{
    // Without an entry the scale setter reports false and the direction setter does nothing;
    // neither creates one. SetEffInfo is what adds an entry.
    EXPECT_FALSE(mgr().SetEffInfoScale(5, 50));
    mgr().SetEffDirType(5, 2);
    EXPECT_TRUE(mgr().GetEffInfoTable().empty());

    mgr().SetEffInfo(5, 10, 20, 15);
    EXPECT_TRUE(sameInfo(mgr().GetEffInfoTable().at(5), EffInfo{5, 10, 20, 15, 0, 0}));
    // A scale of 0 counts as 80 percent.
    EXPECT_FLOAT_EQ(mgr().GetEffInfoScale(5), 0.8f);
    EXPECT_TRUE(mgr().SetEffInfoScale(5, 50));
    EXPECT_FLOAT_EQ(mgr().GetEffInfoScale(5), 0.5f);
    mgr().SetEffDirType(5, 2);
    EXPECT_EQ(mgr().GetEffInfoDirType(5), 2);

    // Updating keeps the scale and the direction type.
    mgr().SetEffInfo(5, 1, 2, 3);
    EXPECT_TRUE(sameInfo(mgr().GetEffInfoTable().at(5), EffInfo{5, 1, 2, 3, 50, 2}));
    mgr().SetEffInfo(6, 0, 0, 0);
    // Effect 6 still has scale 0, which would read as 0.8. Getting 1.0 for both shows that the
    // reset stores 100 and not 0.
    mgr().ResetAllEffScale();
    EXPECT_FLOAT_EQ(mgr().GetEffInfoScale(5), 1.0f);
    EXPECT_FLOAT_EQ(mgr().GetEffInfoScale(6), 1.0f);
}

TEST_F(EffInfoDefaults, SavedUnderTheWritableFolderAndLoadedFromIt)
{
    const testsupport::TempDir writable;
    engine::FileUtils::getInstance().setWritablePath(writable.str());
    // Saving uses the writable path, but loading looks through the search paths, so the folder has
    // to be registered as both.
    engine::FileUtils::getInstance().addSearchPath(writable.str(), true);
    mgr().SetEffInfo(12, 30, 40, 8);
    mgr().SetEffInfoScale(12, 100);
    mgr().SaveAllEffInfo();
    ASSERT_TRUE(std::filesystem::exists(writable.file("assets/data/eff_info.bin")));

    // Added after saving, so it is absent from the file. A single entry after loading shows that
    // the table is replaced, not merged.
    mgr().SetEffInfo(13, 1, 1, 1);
    mgr().LoadAllEffInfo();
    ASSERT_EQ(mgr().GetEffInfoTable().size(), 1u);
    EXPECT_TRUE(sameInfo(mgr().GetEffInfoTable().at(12), EffInfo{12, 30, 40, 8, 100, 0}));
}

TEST_F(EffInfoDefaults, LoadingWithoutAFileEmptiesTheTable)
{
    mgr().SetEffInfo(13, 1, 1, 1);
    // No search path leads to a saved file here; entry 13 must go rather than survive the failed
    // load.
    mgr().LoadAllEffInfo();
    EXPECT_TRUE(mgr().GetEffInfoTable().empty());
}

} // namespace
