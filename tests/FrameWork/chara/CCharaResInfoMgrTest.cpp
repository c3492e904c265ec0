/*
 * Checks the table of per-resource display data: frame rates, scales and standing points, each
 * looked up by a packed integer key with a fallback when no entry matches. The first tests pin the
 * key layout and the fallback rules through the setters and getters. The later ones build files
 * byte by byte with FileBytes and load them, covering the exact layout, older versions, repeated
 * entries and damaged data. Key layout and file format hang together, because the packed keys are
 * written to the file as they are.
 */
#include "FrameWork/chara/CCharaResInfoMgr.h"

#include "FrameWork/battle/TestFileBytes.h"

#include <gtest/gtest.h>

namespace {

using M = CCharaResInfoMgr;
using testdata::FileBytes;

// Writes the low 32 bits first, then the high 32 bits, which is the order the file uses for its
// 64-bit keys. Returning f lets further fields be chained on.
FileBytes& i64(FileBytes& f, int64_t v) { return f.i32(static_cast<int32_t>(v)).i32(static_cast<int32_t>(v >> 32)); }

// In the 32-bit key the type starts at bit 28, the code at bit 12 and the action at bit 0. Code
// 0x12345 is cut to 0x2345 and action 0x1005 to 5, so neither can spill into its neighbour.
TEST(CCharaResInfoMgr, KeysPackTheirFieldsIntoFixedBits)
{
    EXPECT_EQ(M::GenFPSID(0, 0, 6), 6);
    EXPECT_EQ(M::GenFPSID(2, 1200, 5), (2 << 28) | (1200 << 12) | 5);
    // The code keeps its low 16 bits, the action its low 12.
    EXPECT_EQ(M::GenFPSID(1, 0x12345, 0x1005), (1 << 28) | (0x2345 << 12) | 5);
    EXPECT_EQ(M::GenSpotID(3, 7), int64_t{(3 << 28) | (7 << 12)});

    // The low word is the frame rate key of the same type, code and action. The high word is (5 <<
    // 8) | (1 << 4) | 3, that is 1299.
    const int64_t scale = M::GenScaleID(0, 1000, 1, 5, 601, 3);
    EXPECT_EQ(static_cast<int32_t>(scale), M::GenFPSID(0, 1000, 601));
    EXPECT_EQ(scale >> 32, (5 << 8) | (1 << 4) | 3);
    // A type with the low word's top bit set turns the high word into all ones.
    EXPECT_EQ(M::GenScaleID(8, 1, 1, 5, 2, 3) >> 32, -1);
    EXPECT_LT(M::GenSpotID(8, 1), 0);
}

// The argument order differs: SetSpecialFPS takes type, code, action and rate, while GetActionFPS
// takes the action first, then type and code.
TEST(CCharaResInfoMgr, FrameRatesFallBackFromSpecialToDefaultToTen)
{
    M info;
    EXPECT_EQ(info.GetActionFPS(2, 0, 0), 10);
    info.SetActionFPS(2, 14);
    info.SetSpecialFPS(2, 1200, 2, 20);
    EXPECT_EQ(info.GetActionFPS(2, 2, 1200), 20);
    EXPECT_EQ(info.GetActionFPS(2, 2, 1201), 14);
    EXPECT_EQ(info.GetActionFPS(2, 0, 0), 14);
    EXPECT_EQ(info.GetActionFPS(3, 2, 1200), 10);

    // A special equal to the default is dropped, not stored.
    info.SetSpecialFPS(2, 1200, 2, 14);
    EXPECT_EQ(info.fpsEntries().count(M::GenFPSID(2, 1200, 2)), 0u);
    EXPECT_EQ(info.GetActionFPS(2, 2, 1200), 14);
    // With no resource the special call sets the default itself.
    info.SetSpecialFPS(0, 0, 2, 14);
    EXPECT_EQ(info.GetActionFPS(2, 0, 0), 14);
}

// A missing entry for action 5 is looked up again as 501, and one for 6 as 601. Action 2 does not
// try 201 and gets the standard 100. An exact entry, such as 60 for action 5, wins over the
// variant's 80.
TEST(CCharaResInfoMgr, ScalesFallBackToTheFirstAttackOrSkillVariant)
{
    M info;
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 5, 2), 100);
    info.SetResScale(0, 1000, 0, 5, 501, 2, 80);
    info.SetResScale(0, 1000, 0, 5, 601, 2, 90);
    info.SetResScale(0, 1000, 0, 5, 201, 2, 70);
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 5, 2), 80);
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 6, 2), 90);
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 2, 2), 100) << "only attack and skill fall back";
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 5, 3), 100) << "another direction";
    info.SetResScale(0, 1000, 0, 5, 5, 2, 60);
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 5, 2), 60);
    // Getting 100 rather than 80 afterwards shows that the entry for 501 went as well.
    info.ResetAllResScale();
    EXPECT_EQ(info.GetResScale(0, 1000, 0, 5, 5, 2), 100);
}

TEST(CCharaResInfoMgr, SpotsDefaultTo240By325)
{
    M info;
    EXPECT_EQ(info.GetResSpot(2, 1200), engine::Vec2(240, 325));
    info.SetResSpot(2, 1200, {100, 150});
    EXPECT_EQ(info.GetResSpot(2, 1200), engine::Vec2(100, 150));
    EXPECT_EQ(info.GetResSpot(2, 1201), engine::Vec2(240, 325));
}

TEST(CCharaResInfoMgr, SavedFileReadsBackByteForByte)
{
    M info;
    info.SetActionFPS(6, 12);
    info.SetSpecialFPS(2, 1200, 5, 15);
    info.SetResScale(0, 1000, 1, 5, 601, 3, 120);
    info.SetResSpot(2, 1200, {100.5f, 150});
    const CDataWriteBuff bytes = info.SaveToBytes();

    // The layout is tag, version 3 and rate count, then key and rate pairs; next a count with
    // 64-bit scale keys and their values; last a count with 64-bit spot keys and two floats. Rates
    // are ordered by key, so 6 comes before 541786117, the key of (2, 1200, 5).
    FileBytes expected;
    expected.header("FPSInfo", 3, 2).ints({6, 12, M::GenFPSID(2, 1200, 5), 15}).i32(1);
    i64(expected, M::GenScaleID(0, 1000, 1, 5, 601, 3)).i32(120).i32(1);
    i64(expected, M::GenSpotID(2, 1200)).f32(100.5f).f32(150);
    EXPECT_EQ(testdata::bytesOf(bytes), expected.bytes());

    M back;
    ASSERT_EQ(back.LoadFromBytes(bytes.GetData(), bytes.GetLength()), DataFileResult::Complete);
    EXPECT_EQ(back.fpsEntries(), info.fpsEntries());
    EXPECT_EQ(back.scaleEntries(), info.scaleEntries());
    EXPECT_EQ(back.GetResSpot(2, 1200), engine::Vec2(100.5f, 150));
}

TEST(CCharaResInfoMgr, OlderVersionsHoldFewerTables)
{
    struct Case {
        int version;
        size_t scales, spots;
    };
    for (const Case c : {Case{1, 0, 0}, Case{2, 1, 0}, Case{3, 1, 1}}) {
        FileBytes f;
        f.header("FPSInfo", c.version, 1).ints({2, 12});
        // Version 2 adds the scale table and version 3 the spot table. The inner f.i32(1) writes
        // the entry count before i64 appends the key.
        if (c.version > 1)
            i64(f.i32(1), 7).i32(50);
        if (c.version > 2)
            i64(f.i32(1), 9).f32(1).f32(2);
        M info;
        EXPECT_EQ(info.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete) << c.version;
        EXPECT_EQ(info.GetActionFPS(2, 0, 0), 12);
        EXPECT_EQ(info.scaleEntries().size(), c.scales) << c.version;
        EXPECT_EQ(info.spotEntries().size(), c.spots) << c.version;
    }
}

// Key 2 occurs twice, with 12 and then 16, and the later value stays. Action 9 was set to 30
// before loading and is back at 10, so a load replaces the rates instead of merging them.
TEST(CCharaResInfoMgr, RepeatedEntryKeepsTheLastAndReadingClearsTheRates)
{
    M info;
    info.SetActionFPS(9, 30);
    FileBytes f;
    f.header("FPSInfo", 1, 2).ints({2, 12, 2, 16});
    ASSERT_EQ(info.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    EXPECT_EQ(info.GetActionFPS(2, 0, 0), 16);
    EXPECT_EQ(info.GetActionFPS(9, 0, 0), 10);
}

TEST(CCharaResInfoMgr, DamagedFilesKeepWhatWasWholeAndNeverRunPastTheData)
{
    M info;
    FileBytes wrongTag;
    wrongTag.header("EffInfo", 3, 1).ints({2, 12});
    EXPECT_EQ(info.LoadFromBytes(wrongTag.data(), wrongTag.size()), DataFileResult::Rejected);
    EXPECT_TRUE(info.fpsEntries().empty());
    EXPECT_EQ(info.LoadFromBytes(nullptr, 0), DataFileResult::Rejected);

    // A count far beyond the data reads what is there, and stops.
    FileBytes hugeCount;
    // After the count come one whole pair, (2, 12), and a lone key 3. The pair is kept, the key
    // without a rate is not, and the result is Truncated rather than Rejected.
    hugeCount.header("FPSInfo", 3, 0x7FFFFFFF).ints({2, 12, 3});
    EXPECT_EQ(info.LoadFromBytes(hugeCount.data(), hugeCount.size()), DataFileResult::Truncated);
    EXPECT_EQ(info.fpsEntries().size(), 1u);
    EXPECT_EQ(info.GetActionFPS(3, 0, 0), 10) << "a half entry is not stored";

    FileBytes hugeScales;
    hugeScales.header("FPSInfo", 3, 0).i32(0x7FFFFFFF);
    i64(hugeScales, 7).i32(50);
    EXPECT_EQ(info.LoadFromBytes(hugeScales.data(), hugeScales.size()), DataFileResult::Truncated);
    EXPECT_EQ(info.scaleEntries().size(), 1u);
}

} // namespace
