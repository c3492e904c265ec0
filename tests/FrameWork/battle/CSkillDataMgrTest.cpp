/*
 * Checks the skill table: its binary layouts from version 6 to 14, its handling of cut or damaged
 * data, its editing operations and its file access. The helpers write numbered fields and compare
 * them with the loaded ones, so writer and checker must be given the same base and keep the same
 * field order. A skill is a fixed head, then start binds, steps with their own binds, and in newer
 * versions an on-hit part. Saving uses the newest layout whatever version was read, so the tests
 * on old versions also compare sizes or bytes after saving.
 */
#include "FrameWork/battle/CSkillDataMgr.h"

#include "FrameWork/battle/TestFileBytes.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testdata::FileBytes;

// The fixed part of a skill record with every field numbered from base, so a field read from the
// wrong place shows: id, name, then base + 1 .. base + 23 in file order (two of them single bytes).
void writeSkillHead(FileBytes& f, int32_t id, const std::string& name, int32_t base)
{
    f.i32(id).str(name).i32(base + 1).i32(base + 2).u8(uint8_t(base + 3)).i32(base + 4).i32(base + 5);
    f.u8(uint8_t(base + 6));
    for (int32_t i = 7; i <= 22; ++i)
        f.i32(base + i);
}

// One step in the layout of that version, its fields numbered from base.
void writeStep(FileBytes& f, int version, int32_t base)
{
    f.f32(0.25f).f32(1.5f);
    for (int32_t i = 1; i <= 16; ++i)
        f.i32(base + i);
    // Version 13 steps have 18 words, 72 bytes; from version 14 they have 19 words, 76 bytes. A
    // reader that takes the wrong size is off by four bytes for all that follows.
    if (version > 13)
        f.i32(base + 17);
}

// Mirrors writeSkillHead field by field, so a change to the layout has to be made in both.
void expectSkillHead(const CSkillData& s, int32_t base)
{
    EXPECT_EQ(s.dashSearchMode, base + 1);
    EXPECT_EQ(s.moveDist, base + 2);
    // The file holds just the low eight bits: with base 300 the value 303 is stored as 47, hence
    // the same cast here.
    EXPECT_EQ(s.keptByte, uint8_t(base + 3));
    EXPECT_EQ(s.keptInt1, base + 4);
    EXPECT_EQ(s.holdTimeAct, base + 5);
    EXPECT_EQ(s.afterImage, uint8_t(base + 6));
    EXPECT_EQ(s.lockType, base + 7);
    EXPECT_EQ(s.lockRange, base + 8);
    EXPECT_EQ(s.holdTimeMove, base + 9);
    EXPECT_EQ(s.hitbackDist, base + 10);
    EXPECT_EQ(s.hitStay, base + 11);
    EXPECT_EQ(s.hitExtra, base + 12);
    EXPECT_EQ(s.keptInt2, base + 13);
    EXPECT_EQ(s.keptInt3, base + 14);
    EXPECT_EQ(s.previewRange1, base + 15);
    EXPECT_EQ(s.previewRange2, base + 16);
    EXPECT_EQ(s.previewRange3, base + 17);
    EXPECT_EQ(s.keptInts, (std::array<int32_t, 5>{base + 18, base + 19, base + 20, base + 21, base + 22}));
}

// followStep is passed in on its own because it depends on the version: base + 17 from version 14
// on, 0 when the file does not have it.
void expectStep(const ATTACK_RADIO_INFO& step, int32_t base, int32_t followStep)
{
    EXPECT_EQ(step.startTime, 0.25f);
    EXPECT_EQ(step.duration, 1.5f);
    const std::vector<int32_t> ints{step.hitCount,      step.originType,      step.radius,         step.radiusGrowth,
                                    step.offsetDist,    step.offsetAngle,     step.height,         step.randomAngleMin,
                                    step.randomOffset,  step.moveSpeed,       step.moveMode,       step.moveAngle,
                                    step.modeParam,     step.hitbackOverride, step.hitStayOverride, step.hitExtraOverride};
    // The list above is in file order, which makes entry i equal to base + i + 1; reordering it
    // would break the comparison.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(ints[i], base + i + 1) << "step field " << i;
    EXPECT_EQ(step.followStep, followStep);
}

// A complete newest-version file: one skill with a start bind, a step with a bind and an on-hit bind.
FileBytes newestFile()
{
    FileBytes f;
    f.header("SkillInfo", 14, 1);
    writeSkillHead(f, 7, "ab", 100);
    // A bind is its type followed by its parameters with no length stored, so the reader must know
    // the size of each type: two words for type 9, three for types 2 and 10.
    f.i32(1).i32(9).ints({31, 32});                  // start binds: a sound
    f.i32(1);                                         // one step
    writeStep(f, 14, 200);
    f.i32(1).i32(2).ints({61, 62, 63});               // its bind: a camera shake
    f.i32(71).i32(1).i32(10).ints({81, 82, 83});      // on hit: kept, one time scale
    return f;
}

TEST(CSkillData, DefaultRecordAndStep)
{
    const CSkillData skill;
    EXPECT_EQ(skill.name, "\xCE\xB4\xC3\xFC\xC3\xFB");
    // Not zero like its neighbours. A record that is cut short before this field keeps the -1 too.
    EXPECT_EQ(skill.holdTimeMove, -1);
    EXPECT_EQ(skill.moveDist, 0);
    EXPECT_EQ(skill.lockRange, 0);
    EXPECT_EQ(skill.keptInts, (std::array<int32_t, 5>{}));
    EXPECT_TRUE(skill.startBinds.binds.empty());
    EXPECT_TRUE(skill.steps.empty());
    EXPECT_EQ(skill.triDamage.kept, 0);
    EXPECT_TRUE(skill.triDamage.binds.empty());

    const ATTACK_RADIO_INFO step;
    EXPECT_EQ(step.startTime, 0.0f);
    // Duration and radius start at working values and the overrides at -1; the test with huge
    // counts relies on the first two for a step that was cut short.
    EXPECT_EQ(step.duration, 0.5f);
    EXPECT_EQ(step.radius, 50);
    EXPECT_EQ(step.hitbackOverride, -1);
    EXPECT_EQ(step.hitStayOverride, -1);
    EXPECT_EQ(step.hitExtraOverride, -1);
    EXPECT_EQ(step.hitCount, 0);
    EXPECT_EQ(step.followStep, 0);
    EXPECT_EQ(step.bindCount(), 0);
}

TEST(CSkillDataMgr, ReadsEveryFieldOfTheNewestLayoutAndWritesItBackUnchanged)
{
    const FileBytes file = newestFile();
    CSkillDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(file.data(), file.size()), DataFileResult::Complete);
    const CSkillData* s = mgr.GetSkillData(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "ab");
    expectSkillHead(*s, 100);
    ASSERT_EQ(s->startBinds.binds.size(), 1u);
    EXPECT_EQ(s->startBinds.binds[0].type, 9);
    EXPECT_EQ(s->startBinds.binds[0].GetParam(0), 31);
    EXPECT_EQ(s->startBinds.binds[0].GetParam(1), 32);
    ASSERT_EQ(s->steps.size(), 1u);
    // 217 is 200 + 17, the extra word of a version 14 step.
    expectStep(s->steps[0], 200, 217);
    ASSERT_EQ(s->steps[0].bindCount(), 1);
    EXPECT_EQ(s->steps[0].binds[0].type, 2);
    EXPECT_EQ(s->steps[0].binds[0].GetParam(2), 63);
    EXPECT_EQ(s->triDamage.kept, 71);
    ASSERT_EQ(s->triDamage.binds.size(), 1u);
    EXPECT_EQ(s->triDamage.binds[0].GetParam(2), 83);

    // The file is already in the newest version, so saving must give back the same bytes; a field
    // stored in the wrong place or dropped would show here.
    EXPECT_EQ(testdata::bytesOf(mgr.SaveToBytes()), file.bytes());
}

TEST(CSkillDataMgr, Version13StepsHaveNoFollowStep)
{
    FileBytes f;
    f.header("SkillInfo", 13, 2);
    writeSkillHead(f, 1, "one", 100);
    f.i32(0).i32(1);
    writeStep(f, 13, 200);
    f.i32(0);          // no step binds
    f.i32(5).i32(0);   // on hit: kept 5, no binds
    writeSkillHead(f, 2, "two", 300);
    // The four zeros are no start binds, no steps, a kept value of 0 and no on-hit binds.
    f.i32(0).i32(0).i32(0).i32(0);

    CSkillDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    ASSERT_EQ(mgr.GetSkillDataNum(), 2);
    expectStep(mgr.GetSkillData(1)->steps[0], 200, 0);
    EXPECT_EQ(mgr.GetSkillData(1)->triDamage.kept, 5);
    expectSkillHead(*mgr.GetSkillData(2), 300);

    // Saved in the newest layout: the step gains its followStep word.
    CSkillDataMgr again;
    const CDataWriteBuff saved = mgr.SaveToBytes();
    // The file has one step in all, so it grows by one word of 4 bytes; the second skill has no
    // steps and keeps its size.
    EXPECT_EQ(saved.GetLength(), static_cast<int>(f.size()) + 4);
    ASSERT_EQ(again.LoadFromBytes(saved.GetData(), saved.GetLength()), DataFileResult::Complete);
    expectStep(again.GetSkillData(1)->steps[0], 200, 0);
    expectSkillHead(*again.GetSkillData(2), 300);
}

TEST(CSkillDataMgr, Version8FilesHaveNoOnHitPart)
{
    FileBytes f;
    f.header("SkillInfo", 8, 2);
    writeSkillHead(f, 1, "one", 100);
    f.i32(0).i32(0);   // no start binds, no steps, and no on-hit part
    writeSkillHead(f, 2, "two", 300);
    f.i32(0).i32(0);

    CSkillDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    ASSERT_EQ(mgr.GetSkillDataNum(), 2);
    EXPECT_EQ(mgr.GetSkillData(1)->triDamage.kept, 0);
    EXPECT_TRUE(mgr.GetSkillData(1)->triDamage.binds.empty());
    // If an on-hit part were expected in version 8, the first words of skill 2 would be taken for
    // it and these fields would all be shifted.
    expectSkillHead(*mgr.GetSkillData(2), 300);
    EXPECT_EQ(mgr.GetSkillData(2)->name, "two");
}

TEST(CSkillDataMgr, OldEffectAndFadeBlocksKeepTheirNewerFieldsAtDefaults)
{
    FileBytes f;
    f.header("SkillInfo", 6, 1);
    writeSkillHead(f, 3, "old", 0);
    f.i32(3);
    f.i32(3);   // a simple effect of 60 bytes: 15 fields
    for (int32_t i = 1; i <= 15; ++i)
        f.i32(i * 10);
    f.i32(8).ints({1, 128, 400});   // an effect fade of 12 bytes: no step number
    f.i32(9).ints({5, 1});          // a sound after them, to show the blocks were sized right
    f.i32(0);

    CSkillDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const auto& binds = mgr.GetSkillData(3)->startBinds.binds;
    ASSERT_EQ(binds.size(), 3u);
    // Index 3 is the fourth field, written as 4 * 10 = 40; index 14 is the fifteenth and last one
    // in the file, 150.
    EXPECT_EQ(binds[0].GetParam(3), 40);     // scale as stored, not the default 100
    EXPECT_EQ(binds[0].GetParam(14), 150);
    EXPECT_EQ(binds[0].GetParam(15), 0);     // first and last frame: absent, default 0
    EXPECT_EQ(binds[0].GetParam(16), 0);
    EXPECT_EQ(binds[1].GetParam(2), 400);
    EXPECT_EQ(binds[1].GetParam(3), 0);      // step number: absent
    // Reads 5 only if both blocks before it were taken with their old sizes, 60 and 12 bytes.
    EXPECT_EQ(binds[2].GetParam(0), 5);

    // Saved back with the newest sizes: 68 and 16 bytes.
    const CDataWriteBuff saved = mgr.SaveToBytes();
    // The effect grows from 60 to 68 bytes and the fade from 12 to 16. Version 6 has no on-hit
    // part, so its kept value and bind count add 8 more: 20 bytes in all.
    EXPECT_EQ(saved.GetLength(), static_cast<int>(f.size()) + 8 /*frames*/ + 4 /*step number*/ + 8 /*on-hit part*/);
    CSkillDataMgr again;
    ASSERT_EQ(again.LoadFromBytes(saved.GetData(), saved.GetLength()), DataFileResult::Complete);
    const auto& reread = again.GetSkillData(3)->startBinds.binds;
    ASSERT_EQ(reread.size(), 3u);
    // Compares the whole parameter list, so the fields filled in by default must come back from
    // the saved file unchanged as well.
    EXPECT_EQ(reread[0].params, binds[0].params);
    EXPECT_EQ(reread[1].params, binds[1].params);
    EXPECT_EQ(reread[2].GetParam(1), 1);
}

TEST(CSkillDataMgr, Version10EffectBlockIsSavedAs68Bytes)
{
    FileBytes f;
    // Version 10 already has the on-hit part while its effect block still has 15 fields, so the
    // two changes belong to different versions and need separate checks.
    f.header("SkillInfo", 10, 1);
    writeSkillHead(f, 4, "fx", 0);
    f.i32(1).i32(3);
    for (int32_t i = 1; i <= 15; ++i)
        f.i32(i);
    f.i32(0).i32(0).i32(0);   // no steps; on hit: kept 0, no binds

    CSkillDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const CDataWriteBuff saved = mgr.SaveToBytes();
    // header(4 + 9 + 4 + 4) and the fixed part are unchanged; the block grows by two zero fields
    FileBytes expected;
    expected.header("SkillInfo", 14, 1);
    writeSkillHead(expected, 4, "fx", 0);
    expected.i32(1).i32(3);
    for (int32_t i = 1; i <= 15; ++i)
        expected.i32(i);
    // The two added fields belong to the block itself and so come before the step count, not at
    // the end of the record.
    expected.i32(0).i32(0);
    expected.i32(0).i32(0).i32(0);
    EXPECT_EQ(testdata::bytesOf(saved), expected.bytes());
}

TEST(CSkillDataMgr, BindTypeOutsideTheRangeStopsTheFileNamingTheSkill)
{
    FileBytes f;
    f.header("SkillInfo", 14, 3);
    writeSkillHead(f, 11, "good", 0);
    f.i32(0).i32(0).i32(0).i32(0);
    writeSkillHead(f, 12, "bad", 0);
    // The first of the two binds is valid, so the loader is already inside skill 12 when it meets
    // type 13.
    f.i32(2).i32(9).ints({1, 0}).i32(13).ints({0, 0, 0});
    writeSkillHead(f, 13, "after", 0);
    f.i32(0).i32(0).i32(0).i32(0);

    engine::LogCapture log;
    CSkillDataMgr mgr;
    EXPECT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Damaged);
    // Skills read before the damage stay. Skill 12 is dropped whole, including its good first
    // bind. Skill 13 is not reached: an unknown type has no known size, so the start of the next
    // record cannot be found.
    EXPECT_TRUE(mgr.IsSkillDataExsit(11));
    EXPECT_FALSE(mgr.IsSkillDataExsit(12));
    EXPECT_FALSE(mgr.IsSkillDataExsit(13));
    EXPECT_TRUE(log.contains("skill 12: bind type 13 is outside 1-12"));
}

TEST(CSkillDataMgr, TruncatedFileKeepsDefaultsForTheMissingFields)
{
    FileBytes f;
    f.header("SkillInfo", 14, 2);
    writeSkillHead(f, 1, "whole", 0);
    f.i32(0).i32(0).i32(0).i32(0);
    // After the name come dashSearchMode 5, moveDist 6, the kept byte 1 and keptInt1 8.
    f.i32(2).str("cut").i32(5).i32(6).u8(1).i32(8);   // ends after keptInt1

    engine::LogCapture log;
    CSkillDataMgr mgr;
    EXPECT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Truncated);
    // A cut record is kept with what was read, unlike one with a bad bind type, which is dropped.
    ASSERT_EQ(mgr.GetSkillDataNum(), 2);
    const CSkillData* cut = mgr.GetSkillData(2);
    EXPECT_EQ(cut->name, "cut");
    EXPECT_EQ(cut->moveDist, 6);
    EXPECT_EQ(cut->keptInt1, 8);
    EXPECT_EQ(cut->holdTimeAct, 0);
    // The -1 shows that fields past the end keep the defaults of a new record and are not simply
    // zeroed.
    EXPECT_EQ(cut->holdTimeMove, -1);
    EXPECT_TRUE(log.contains("the data ends inside skill 2"));
}

TEST(CSkillDataMgr, HugeCountsOnlyReadWhatIsThere)
{
    FileBytes records;
    // The count is taken from the file and cannot be trusted for reserving memory. Reading goes on
    // until the data ends, and since it ends right after the first record, no empty second one is
    // added.
    records.header("SkillInfo", 14, 2'000'000'000);
    writeSkillHead(records, 1, "x", 0);
    records.i32(0).i32(0).i32(0).i32(0);
    CSkillDataMgr mgr;
    EXPECT_EQ(mgr.LoadFromBytes(records.data(), records.size()), DataFileResult::Truncated);
    EXPECT_EQ(mgr.GetSkillDataNum(), 1);

    FileBytes binds;
    binds.header("SkillInfo", 14, 1);
    writeSkillHead(binds, 1, "x", 0);
    // The last block has 4 of its 8 parameter bytes. The bind is still added, but the lone 3 is
    // not taken over and parameter 0 stays 0.
    binds.i32(2'000'000'000).i32(9).ints({1, 2}).i32(9).i32(3);   // the second block is cut short
    EXPECT_EQ(mgr.LoadFromBytes(binds.data(), binds.size()), DataFileResult::Truncated);
    const auto& startBinds = mgr.GetSkillData(1)->startBinds.binds;
    ASSERT_EQ(startBinds.size(), 2u);
    EXPECT_EQ(startBinds[1].GetParam(0), 0);

    FileBytes steps;
    steps.header("SkillInfo", 14, 1);
    writeSkillHead(steps, 1, "x", 0);
    // The data ends after the start time of the first step, so that step keeps 0.25 and has the
    // default duration and radius. The other steps that were announced are not created.
    steps.i32(0).i32(1'500'000'000).f32(0.25f);
    EXPECT_EQ(mgr.LoadFromBytes(steps.data(), steps.size()), DataFileResult::Truncated);
    const auto& cutSteps = mgr.GetSkillData(1)->steps;
    ASSERT_EQ(cutSteps.size(), 1u);
    EXPECT_EQ(cutSteps[0].startTime, 0.25f);
    EXPECT_EQ(cutSteps[0].duration, 0.5f);
    EXPECT_EQ(cutSteps[0].radius, 50);
}

TEST(CSkillDataMgr, WrongTagOrNoDataLoadsNothing)
{
    FileBytes f;
    f.header("BevTreeInfo", 14, 0);
    CSkillDataMgr mgr;
    // A record made beforehand shows that a rejected load also empties the table.
    mgr.AddDefaultData(1);
    EXPECT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Rejected);
    EXPECT_EQ(mgr.GetSkillDataNum(), 0);
    EXPECT_EQ(mgr.LoadFromBytes(nullptr, 0), DataFileResult::Rejected);
}

TEST(CSkillDataMgr, LaterRecordWithTheSameIdReplacesTheEarlier)
{
    FileBytes f;
    f.header("SkillInfo", 14, 2);
    writeSkillHead(f, 5, "first", 0);
    f.i32(0).i32(0).i32(0).i32(0);
    writeSkillHead(f, 5, "second", 0);
    f.i32(0).i32(0).i32(0).i32(0);
    CSkillDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    // The repeated id is no error: the load is still Complete and the table has a single entry.
    EXPECT_EQ(mgr.GetSkillDataNum(), 1);
    EXPECT_EQ(mgr.GetSkillData(5)->name, "second");
}

TEST(CSkillDataMgr, EditorOperations)
{
    CSkillDataMgr mgr;
    CSkillData* five = mgr.AddDefaultData(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->id, 5);
    EXPECT_EQ(mgr.AddDefaultData(5), nullptr);
    five->steps.emplace_back();
    five->steps[0].binds.push_back(BIND_INFO::CreateByType(1));

    // Copying fails if the new id is taken, even by the source itself, and also if the source does
    // not exist, as with 99 below.
    EXPECT_EQ(mgr.AddCopyData(5, 5), nullptr);
    EXPECT_EQ(mgr.AddCopyData(6, 99), nullptr);
    CSkillData* six = mgr.AddCopyData(6, 5);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->id, 6);
    six->steps[0].binds[0].SetParam(0, 602);
    // 601 is what CreateByType(1) put into parameter 0. Had the copy shared its binds, the 602 set
    // through six would show up here.
    EXPECT_EQ(five->steps[0].binds[0].GetParam(0), 601);   // a deep copy

    auto* replacement = new CSkillData();
    replacement->name = "new";
    // From here on the table owns replacement, so the test does not delete it. The pointer five
    // must not be used any more, as its place in the table is taken. The record's id is set from
    // the argument, not the other way round.
    mgr.SetSkillData(5, replacement);
    EXPECT_EQ(mgr.GetSkillData(5), replacement);
    EXPECT_EQ(replacement->id, 5);
    // A record already in the table moves to its new id instead of being owned twice.
    mgr.SetSkillData(8, six);
    EXPECT_EQ(mgr.GetSkillData(8), six);
    EXPECT_FALSE(mgr.IsSkillDataExsit(6));
    // Setting a record at the place it already has must leave it alive; freeing the old entry
    // first would destroy the very record being set.
    mgr.SetSkillData(8, six);
    EXPECT_EQ(mgr.GetSkillData(8)->id, 8);

    EXPECT_EQ(mgr.ToolGetSkillDataByOrder(0), replacement);
    EXPECT_EQ(mgr.ToolGetSkillDataByOrder(1), six);
    EXPECT_EQ(mgr.ToolGetSkillDataByOrder(2), nullptr);
    EXPECT_EQ(mgr.ToolGetSkillDataByOrder(-1), nullptr);
    // The index is the skill id, not a position: 8 finds the record, although order 2 is already
    // past the end.
    EXPECT_EQ(mgr.ToolGetSkillDataByIndex(8), six);
    mgr.DeleteSkillData(5);
    EXPECT_EQ(mgr.GetSkillDataNum(), 1);
    EXPECT_EQ(mgr.GetSkillData(5), nullptr);
}

TEST(CSkillDataMgr, LoadsThroughTheFileUtilitiesAndSavesWhereItIsTold)
{
    testsupport::TempDir dir;
    const FileBytes file = newestFile();
    dir.write("assets/data/skill_info_new.bin", file.text());
    dir.write("assets/data/other.bin", FileBytes().header("SkillInfo", 14, 0).text());
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});

    CSkillDataMgr mgr;
    // Without a name, skill_info_new.bin is read from assets/data under the search path.
    mgr.Init(nullptr);
    EXPECT_TRUE(mgr.IsSkillDataExsit(7));
    // The name is taken relative to assets/data. This file has no records, so the 0 below shows
    // that a load replaces the table instead of adding to it.
    mgr.LoadDataFile("other.bin");
    EXPECT_EQ(mgr.GetSkillDataNum(), 0);
    mgr.Init("");
    EXPECT_TRUE(mgr.IsSkillDataExsit(7));

    const std::string target = dir.file("saved.bin").string();
    // Saving takes the full path as given, without the assets/data folder that loading puts in
    // front.
    ASSERT_TRUE(mgr.SaveDataFile(target.c_str()));
    EXPECT_EQ(testsupport::readWholeFile(target), file.text());
    // The folder does not exist and is not created, so saving reports failure.
    EXPECT_FALSE(mgr.SaveDataFile(dir.file("missing/saved.bin").string().c_str()));
}

} // namespace
