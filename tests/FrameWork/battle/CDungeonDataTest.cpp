/*
 * Checks the dungeon table: reading its binary layouts, looking up events and monsters, and the
 * shared manager that loads the game's file. Each test builds a file in memory with FileBytes,
 * loads it and queries the records it gets back. Versions differ in which words are present, so
 * most tests put values or a further record behind the varying part, where a misread would show.
 * The last test goes through a real file in a temporary folder and the process-wide search paths.
 */
#include "FrameWork/battle/CDungeonMgr.h"

#include "FrameWork/battle/TestFileBytes.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testdata::FileBytes;

// An event in the layout of that version: its cases and results as (type, first parameter),
// the other parameters numbered so misplaced reads show.
void writeEvent(FileBytes& f, int version, int32_t eventId, const std::vector<std::pair<int32_t, int32_t>>& cases,
                const std::vector<std::pair<int32_t, int32_t>>& results)
{
    f.i32(eventId);
    // Event 1 gets 1001 here. A version 1 file goes without this word, and the loaded caseusetype
    // is then 0.
    if (version >= 3)
        f.i32(eventId + 1000);
    f.i32(static_cast<int32_t>(cases.size()));
    for (auto [type, first] : cases)
        f.i32(type).ints({first, 2, 3, 4, 5, 6});
    f.i32(static_cast<int32_t>(results.size()));
    for (auto [type, first] : results)
        f.i32(type).ints({first, 12, 13, 14, 15, 16});
}

TEST(CDungeonDataMgr, ReadsTheNewestLayout)
{
    FileBytes f;
    f.header("DungeonInfo", 3, 1);
    f.i32(40).i32(77).str("cave");
    f.i32(2).ints({5, 1, 9, 4});   // monsters 5 x 1, 9 x 4
    f.i32(2);
    writeEvent(f, 3, 1, {{3, 30}}, {{1, 5}, {10, 7}});
    writeEvent(f, 3, 2, {}, {{10, 12}});

    CDungeonDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const CDungeonData* d = mgr.find(40);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->value2(), 77);
    EXPECT_EQ(d->name(), "cave");
    EXPECT_EQ(d->GetMonInfoCount(), 2);
    EXPECT_EQ(d->GetMonIdByOrder(0), 5);
    EXPECT_EQ(d->GetMonNumByMonID(9), 4);
    ASSERT_EQ(d->eventnum(), 2);
    const DUNGEON_EVENT_INFO* e = d->GetEventInfoByID(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->caseusetype(), 1001);
    EXPECT_EQ(e->casenum(), 1);
    EXPECT_EQ(e->GetCaseInfoByIdx(0)->casetype(), 3);
    EXPECT_EQ(e->GetCaseInfoByIdx(0)->getCaseInfoPara(0), 30);
    EXPECT_EQ(e->GetCaseInfoByIdx(0)->getCaseInfoPara(5), 6);
    // Parameters have indexes 0 to 5; an index past them gives 0, whereas a case or result index
    // out of range gives nullptr.
    EXPECT_EQ(e->GetCaseInfoByIdx(0)->getCaseInfoPara(6), 0);
    EXPECT_EQ(e->GetCaseInfoByIdx(1), nullptr);
    EXPECT_EQ(e->GetCaseInfoByIdx(-1), nullptr);
    EXPECT_EQ(e->resultnum(), 2);
    EXPECT_EQ(e->GetResultInfoByIdx(1)->resulttype(), 10);
    EXPECT_EQ(e->GetResultInfoByIdx(1)->getResultInfoPara(5), 16);
    EXPECT_EQ(e->GetResultInfoByIdx(2), nullptr);
    // The largest first parameter among the results of type 10, here 7 and 12. The case value 30
    // is larger but is not looked at.
    EXPECT_EQ(d->GetMaxTargetID(), 12);

    // The bytes match because the file was already in version 3, the layout that is written.
    EXPECT_EQ(testdata::bytesOf(mgr.SaveToBytes()), f.bytes());
}

TEST(CDungeonDataMgr, Version1HasNoMonstersAndNoCaseUseType)
{
    FileBytes f;
    f.header("DungeonInfo", 1, 2);
    // In version 1 the event count follows the name directly, with no monster count between them.
    // The second record is read correctly only if the first ended at the right place.
    f.i32(1).i32(0).str("one").i32(1);
    writeEvent(f, 1, 5, {{2, 20}}, {{1, 8}});
    f.i32(2).i32(0).str("two").i32(0);

    CDungeonDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    ASSERT_EQ(mgr.size(), 2);
    const CDungeonData* d = mgr.find(1);
    EXPECT_EQ(d->GetMonInfoCount(), 0);
    EXPECT_EQ(d->GetEventInfoByID(5)->caseusetype(), 0);
    EXPECT_EQ(d->GetEventInfoByID(5)->GetResultInfoByIdx(0)->getResultInfoPara(0), 8);
    EXPECT_EQ(mgr.find(2)->name(), "two");
}

TEST(CDungeonData, EventLookupsAndMonsterCounts)
{
    FileBytes f;
    f.header("DungeonInfo", 3, 1);
    f.i32(1).i32(0).str("d").i32(0).i32(3);
    writeEvent(f, 3, 4, {}, {{1, 5}, {1, 9}, {10, -3}});
    writeEvent(f, 3, 6, {}, {{1, 5}});
    writeEvent(f, 3, 4, {}, {});   // a second event with id 4

    CDungeonDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    CDungeonData* d = mgr.find(1);
    EXPECT_EQ(d->GetEventInfoOrder(6), 1);
    // Two events have id 4 and the first one wins: order 0 with three results, not order 2 with
    // none.
    EXPECT_EQ(d->GetEventInfoOrder(4), 0);
    EXPECT_EQ(d->GetEventInfoByID(4)->resultnum(), 3);
    EXPECT_EQ(d->GetEventInfoOrder(99), -1);
    EXPECT_EQ(d->GetEventInfoByID(99), nullptr);
    EXPECT_EQ(d->GetMaxTargetID(), 0);   // only a negative target

    // The file lists no monsters, so the counts come from the results of type 1: monster 5 occurs
    // in events 4 and 6, monster 9 once. The type 10 result adds no entry.
    d->GenMonInfo();
    EXPECT_EQ(d->GetMonInfoCount(), 2);
    EXPECT_EQ(d->GetMonNumByMonID(5), 2);
    EXPECT_EQ(d->GetMonNumByMonID(9), 1);
    EXPECT_EQ(d->GetMonNumByMonID(7), 0);
    EXPECT_EQ(d->GetMonIdByOrder(1), 9);
    EXPECT_EQ(d->GetMonNumByOrder(0), 2);
    EXPECT_EQ(d->GetMonIdByOrder(2), 0);
    int id = -1, count = -1;
    d->GetMonInfoByOrder(1, id, count);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(count, 1);
    // An order out of range overwrites both outputs with 0, so the 9 and 1 from the call before do
    // not linger.
    d->GetMonInfoByOrder(5, id, count);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(count, 0);
}

TEST(CDungeonMgr, LoadsTheGamesFileAndMarksTeamDungeons)
{
    testsupport::TempDir dir;
    FileBytes f;
    f.header("DungeonInfo", 3, 1).i32(3).i32(0).str("x").i32(0).i32(0);
    dir.write("assets/data/dungeon_info.bin", f.text());
    // Has to be set before LoadData, which finds its file through these search paths.
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});

    CDungeonMgr* mgr = CDungeonMgr::instance();
    ASSERT_TRUE(mgr->LoadData());
    EXPECT_NE(mgr->GetDungeonData(3), nullptr);
    EXPECT_EQ(mgr->GetDungeonData(4), nullptr);
    mgr->pushTeamDungeonId(3);
    // There is no dungeon 4 in the table, so this leaves no mark.
    mgr->pushTeamDungeonId(4);
    EXPECT_TRUE(mgr->IsTeamDungeon(3));
    EXPECT_FALSE(mgr->IsTeamDungeon(4));

    // A file with another tag makes the load fail, and the dungeons loaded before are gone as
    // well.
    dir.write("assets/data/dungeon_info.bin", FileBytes().header("StoryInfo", 3, 0).text());
    EXPECT_FALSE(mgr->LoadData());
    EXPECT_EQ(mgr->GetDungeonData(3), nullptr);
}

} // namespace
