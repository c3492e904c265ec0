/*
 * Builds story files byte by byte in three layout versions, loads them and checks the fields, the
 * limits of the index lookups and the conversion of old positions. The data manager is tested on
 * bytes in memory. The story manager is tested on a real file found through the search path, and
 * as a shared instance it keeps its state between loads.
 */
#include "FrameWork/battle/CStoryMgr.h"

#include "FrameWork/battle/TestFileBytes.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testdata::FileBytes;

// One story with one event holding the given results (nine values each).
FileBytes storyFile(int version, const std::vector<std::array<int32_t, 9>>& results)
{
    // The order of the calls is the file layout: header, two ids, name, number of events, then the
    // event's delay and result count followed by the results.
    FileBytes f;
    f.header("StoryInfo", version, 1);
    f.i32(12).i32(34).str("intro").i32(1);
    f.i32(1500).i32(static_cast<int32_t>(results.size()));
    for (const auto& r : results)
        for (int32_t v : r)
            f.i32(v);
    // The start position and the map were added in version 2, so a version 1 file ends after the
    // results.
    if (version >= 2)
        f.ints({100, 200, 7});
    return f;
}

TEST(CStoryDataMgr, ReadsEveryFieldOfTheNewestLayout)
{
    // The first of the nine values is the result's type, so the 10 after the 7 is parameter 0 and
    // the 80 is parameter 7.
    const FileBytes f = storyFile(3, {{7, 10, 20, 30, 40, 50, 60, 70, 80}, {2, 1, 2, 3, 4, 5, 6, 7, 8}});
    CStoryDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const CStoryData* s = mgr.find(12);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->storyid(), 12);
    EXPECT_EQ(s->value2(), 34);
    EXPECT_EQ(s->name(), "intro");
    EXPECT_EQ(s->rolex(), 100);
    EXPECT_EQ(s->roley(), 200);
    EXPECT_EQ(s->changemapid(), 7);
    ASSERT_EQ(s->eventnum(), 1);
    EXPECT_EQ(s->GetEventInfoByIndex(1), nullptr);
    const STORY_EVENT_INFO* e = s->GetEventInfoByIndex(0);
    EXPECT_EQ(e->delaytime(), 1500);
    ASSERT_EQ(e->resultnum(), 2);
    EXPECT_EQ(e->GetResultInfoByIndex(2), nullptr);
    const STORY_RESULT_INFO* r = e->GetResultInfoByIndex(0);
    EXPECT_EQ(r->resulttype(), 7);
    EXPECT_EQ(r->GetParamByIndex(0), 10);
    EXPECT_EQ(r->GetParamByIndex(1), 20);   // version 3 stores pixels: unchanged
    EXPECT_EQ(r->GetParamByIndex(7), 80);
    // There are eight parameters, 0 to 7. An index outside them gives 0, while the event and
    // result lookups give null.
    EXPECT_EQ(r->GetParamByIndex(8), 0);
    EXPECT_EQ(r->GetParamByIndex(-1), 0);
    // Saving writes the newest layout, so a version 3 file comes back byte for byte.
    EXPECT_EQ(testdata::bytesOf(mgr.SaveToBytes()), f.bytes());
}

TEST(CStoryDataMgr, OlderFilesStoredPositionsInTiles)
{
    // A tile becomes the pixel at its centre, tile * 32 + 16: 3 gives 112, 4 gives 144, -1 gives
    // -16 and 0 gives 16. This touches parameters 1 and 2 of results of type 7 only, so the 9
    // stays.
    const FileBytes f = storyFile(2, {{7, 0, 3, 4, 9, 0, 0, 0, 0}, {6, 0, 3, 4, 0, 0, 0, 0, 0}, {7, 0, -1, 0, 0, 0, 0, 0, 0}});
    CStoryDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const STORY_EVENT_INFO* e = mgr.find(12)->GetEventInfoByIndex(0);
    EXPECT_EQ(e->GetResultInfoByIndex(0)->GetParamByIndex(1), 112);
    EXPECT_EQ(e->GetResultInfoByIndex(0)->GetParamByIndex(2), 144);
    EXPECT_EQ(e->GetResultInfoByIndex(0)->GetParamByIndex(3), 9);
    EXPECT_EQ(e->GetResultInfoByIndex(1)->GetParamByIndex(1), 3);   // not a position result
    EXPECT_EQ(e->GetResultInfoByIndex(2)->GetParamByIndex(1), -16);
    EXPECT_EQ(e->GetResultInfoByIndex(2)->GetParamByIndex(2), 16);
    EXPECT_EQ(mgr.find(12)->changemapid(), 7);
}

TEST(CStoryDataMgr, Version1HasNoStartPositionOrMap)
{
    const FileBytes f = storyFile(1, {{7, 0, 1, 1, 0, 0, 0, 0, 0}});
    CStoryDataMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const CStoryData* s = mgr.find(12);
    EXPECT_EQ(s->rolex(), 0);
    EXPECT_EQ(s->roley(), 0);
    EXPECT_EQ(s->changemapid(), 0);
    // Tile 1 becomes 1 * 32 + 16 = 48, as in version 2.
    EXPECT_EQ(s->GetEventInfoByIndex(0)->GetResultInfoByIndex(0)->GetParamByIndex(1), 48);
}

TEST(CStoryMgr, LoadsTheGamesFile)
{
    testsupport::TempDir dir;
    dir.write("assets/data/story_info.bin", storyFile(3, {}).text());
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    CStoryMgr* mgr = CStoryMgr::instance();
    ASSERT_TRUE(mgr->LoadData());
    EXPECT_EQ(mgr->GetStoryData(12)->name(), "intro");
    EXPECT_EQ(mgr->GetStoryData(13), nullptr);
    std::filesystem::remove(dir.file("assets/data/story_info.bin"));
    // File lookups are cached, so without this the removed file could still be taken as found.
    engine::FileUtils::getInstance().purgeCachedEntries();
    EXPECT_FALSE(mgr->LoadData());
    // A failed load also drops the stories of the load before it.
    EXPECT_EQ(mgr->GetStoryData(12), nullptr);
}

} // namespace
