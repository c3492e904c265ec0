/*
 * Covers the table that links a map id to a resource id and a kind, together with the descriptions
 * kept beside it. Links go in from bytes or by editing and come out by id, by order or by
 * resource; descriptions pass through a plain text form of numbers and words. Most tests use a
 * manager of their own, while the file test fills the shared instance and reads its files back
 * with a second one. Link files are found through the file utilities' search paths, but saving and
 * the description file use the working directory, which that test therefore switches.
 */
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"

#include "FrameWork/battle/TestFileBytes.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testdata::FileBytes;

// Runs body with the working directory in a fresh folder (the editor files live there).
template <typename Body>
void inWorkingFolder(const testsupport::TempDir& dir, Body&& body)
{
    // The working directory belongs to the whole process, so it is put back as soon as body is
    // done and before the temporary folder goes away.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    body();
    std::filesystem::current_path(previous);
}

TEST(CMapResLinkMgr, LoadsRecordsWhateverTheVersion)
{
    FileBytes f;
    // A record is map id, resource id and kind. Version 7 is accepted like any other, and three
    // records leave two links because map 10 comes twice.
    f.header("ResLinkInfo", 7, 3).ints({10, 3, 1}).ints({4, 8, 2}).ints({10, 5, 0});   // map 10 twice: the last wins
    CMapResLinkMgr mgr;
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    EXPECT_EQ(mgr.getDataNum(), 2);
    int resId = -1, kind = -1;
    mgr.getResLink(4, resId, kind);
    EXPECT_EQ(resId, 8);
    EXPECT_EQ(kind, 2);
    mgr.getResLink(10, resId, kind);
    EXPECT_EQ(resId, 5);
    EXPECT_EQ(kind, 0);
    // Set to 9 to show what a missing map does to the outputs: the resource becomes 0, the kind is
    // left as it was.
    kind = 9;
    mgr.getResLink(11, resId, kind);
    EXPECT_EQ(resId, 0);
    EXPECT_EQ(kind, 9);
}

TEST(CMapResLinkMgr, BadFilesGiveNoOrOnlyWholeLinks)
{
    CMapResLinkMgr mgr;
    // A link from before the load; it is gone afterwards even though the foreign file is rejected.
    mgr.AddResLink(1, 1, 1);
    const FileBytes foreign = FileBytes().header("SkillInfo", 1, 1).ints({1, 2, 3});
    EXPECT_EQ(mgr.LoadFromBytes(foreign.data(), foreign.size()), DataFileResult::Rejected);
    EXPECT_EQ(mgr.getDataNum(), 0);

    // Far more records claimed than stored, the last one cut short: it is no link at all.
    const FileBytes cut = FileBytes().header("ResLinkInfo", 1, 1'000'000'000).ints({1, 2, 3}).ints({0, 9});
    EXPECT_EQ(mgr.LoadFromBytes(cut.data(), cut.size()), DataFileResult::Truncated);
    EXPECT_EQ(mgr.getDataNum(), 1);
    int resId = 0, kind = 0;
    mgr.getResLink(0, resId, kind);
    EXPECT_EQ(resId, 0);
}

TEST(CMapResLinkMgr, EditingLinks)
{
    CMapResLinkMgr mgr;
    EXPECT_TRUE(mgr.AddResLink(5, 9, 1));
    // A map has at most one link, so a second one is refused even for another resource; the old
    // link must be removed first.
    EXPECT_FALSE(mgr.AddResLink(5, 3, 1));
    // Removing needs the resource the map is linked to, here 9. Resource 0 matches whichever it
    // is, but still fails when the map has no link.
    EXPECT_FALSE(mgr.RemoveResLink(5, 3));
    EXPECT_TRUE(mgr.RemoveResLink(5, 9));
    EXPECT_FALSE(mgr.RemoveResLink(5, 0));
    mgr.AddResLink(5, 4, 0);
    EXPECT_TRUE(mgr.RemoveResLink(5, 0));
    EXPECT_EQ(mgr.getDataNum(), 0);
}

TEST(CMapResLinkMgr, MapsOfAResourceUpToTheCapacity)
{
    CMapResLinkMgr mgr;
    // Added out of order, with map 13 on another resource, so the result has to be both sorted and
    // filtered.
    for (int map : {12, 10, 11, 13})
        mgr.AddResLink(map, map == 13 ? 4 : 3, 0);
    struct Case {
        int capacity;
        std::vector<int> ids;
    };
    for (const Case& c : std::vector<Case>{{2, {10, 11}}, {5, {10, 11, 12}}, {0, {}}, {-1, {}}}) {
        int ids[5] = {-1, -1, -1, -1, -1};
        // count goes in as the capacity of the array and comes back as the number written. With
        // capacity 2 the three maps of resource 3 give 10 and 11.
        int count = c.capacity;
        mgr.getMapIDByResID(3, count, ids);
        ASSERT_EQ(count, static_cast<int>(c.ids.size())) << "capacity " << c.capacity;
        EXPECT_EQ(std::vector<int>(ids, ids + count), c.ids);
        // The slot behind the last written id must still be -1, which catches a write past the
        // reported count or the capacity.
        EXPECT_EQ(ids[count], -1);
    }
    int count = 3;
    // Without an array nothing can be written, so the count comes back as 0.
    mgr.getMapIDByResID(3, count, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(CMapResLinkMgr, MapInfoByOrderWithDescriptions)
{
    CMapResLinkMgr mgr;
    // Map 20 is added first but comes second, as the order is by map id.
    mgr.AddResLink(20, 3, 2);
    mgr.AddResLink(7, 3, 1);
    mgr.SetMapDesc(7, "harbour");
    mgr.SetResDesc(3, "coast");
    int mapId = -1, resId = -1, kind = -1;
    std::string mapDesc = "x", resDesc = "y";
    mgr.getMapInfoByOrder(0, mapId, resId, kind, mapDesc, resDesc);
    EXPECT_EQ(mapId, 7);
    EXPECT_EQ(resId, 3);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(mapDesc, "harbour");
    EXPECT_EQ(resDesc, "coast");
    mgr.getMapInfoByOrder(1, mapId, resId, kind, mapDesc, resDesc);
    EXPECT_EQ(mapId, 20);
    EXPECT_EQ(mapDesc, "");
    // An order past the end clears the outputs, both texts included, instead of leaving the values
    // of map 20.
    mgr.getMapInfoByOrder(2, mapId, resId, kind, mapDesc, resDesc);
    EXPECT_EQ(mapId, 0);
    EXPECT_EQ(resId, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(resDesc, "");
}

TEST(CMapResLinkMgr, MapAndResourceDescriptionsShareOneTable)
{
    CMapResLinkMgr mgr;
    mgr.SetMapDesc(7, "map");
    // A map's description is kept under its id plus 1000000, so map 7 and resource 1000007 are the
    // same entry, and the later text replaces the earlier one.
    EXPECT_EQ(mgr.GetResDesc(7 + 1000000), "map");
    mgr.SetResDesc(7 + 1000000, "res");
    EXPECT_EQ(mgr.GetMapDesc(7), "res");
    EXPECT_EQ(mgr.GetResDesc(7), "");
    mgr.SetMapDesc(2147483647, "top");   // the key wraps instead of overflowing
    EXPECT_EQ(mgr.GetMapDesc(2147483647), "top");
}

TEST(CMapResLinkMgr, DescriptionTextIsReadWordByWord)
{
    struct Case {
        const char* name;
        std::string text;
        std::map<int32_t, std::string> expected;
    };
    // Reading takes a number and one word in turn and stops at the first number it cannot read. In
    // "3 coast line" the word "line" stands where a number is due, so entry 4 is lost. A word is
    // cut at 259 characters, and its rest then ends the reading in the same way.
    const std::vector<Case> cases{
        {"lines", "3 coast\n1000007 harbour\n", {{3, "coast"}, {1000007, "harbour"}}},
        {"twoWords", "3 coast line\n4 next\n", {{3, "coast"}}},
        {"negativeAndSpaces", "  -2\t\tcave\r\n5  x", {{-2, "cave"}, {5, "x"}}},
        {"keyWithoutWord", "3 coast\n4", {{3, "coast"}}},
        {"notANumber", "x 3\n", {}},
        {"overflow", "99999999999 big\n", {}},
        {"longWord", "1 " + std::string(300, 'a') + "\n2 b\n", {{1, std::string(259, 'a')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMapResLinkMgr mgr;
        mgr.LoadDescText(c.text);
        EXPECT_EQ(mgr.descriptions(), c.expected);
    }
}

TEST(CMapResLinkMgr, SavedDescriptionsReadBackWithoutLosingLaterEntries)
{
    CMapResLinkMgr mgr;
    mgr.SetResDesc(1, "two words");
    mgr.SetResDesc(2, "");
    mgr.SetResDesc(3, std::string(300, 'b'));
    mgr.SetMapDesc(4, "last");
    // Saving fits the text to that reader: spaces become underscores, an empty text is left out
    // and a long one is cut to 259 characters. Written as they are, "two words" would end the
    // reading before entries 3 and 1000004.
    EXPECT_EQ(mgr.SaveDescText(), "1 two_words\n3 " + std::string(259, 'b') + "\n1000004 last\n");
    CMapResLinkMgr reread;
    reread.LoadDescText(mgr.SaveDescText());
    EXPECT_EQ(reread.GetResDesc(1), "two_words");
    EXPECT_EQ(reread.GetMapDesc(4), "last");
}

TEST(CMapResLinkMgr, SavesAndLoadsTheFiles)
{
    testsupport::TempDir work;
    CMapResLinkMgr* mgr = CMapResLinkMgr::instance();
    mgr->AddResLink(2, 9, 1);
    mgr->AddResLink(1, 8, 2);
    mgr->SetMapDesc(1, "\xC9\xAD\xC1\xD6");   // GBK text
    inWorkingFolder(work, [&] {
        EXPECT_FALSE(mgr->SaveDataFile());     // no assets/map folder yet
        EXPECT_FALSE(mgr->SaveDescFile());
        std::filesystem::create_directories("assets/map");
        // The first 12 characters of the path are taken as its folder, so this number has to
        // follow a change of kDescFilePath.
        std::filesystem::create_directories(std::string(CMapResLinkMgr::kDescFilePath).substr(0, 12));
        EXPECT_TRUE(mgr->SaveDataFile());
        EXPECT_TRUE(mgr->SaveDescFile());
    });
    // Links are written by map id with version 1, although map 2 was added first.
    const FileBytes expected = FileBytes().header("ResLinkInfo", 1, 2).ints({1, 8, 2}).ints({2, 9, 1});
    EXPECT_EQ(testsupport::readWholeFile(work.file("assets/map/res_link.bin")), expected.text());
    // Map 1 is written under its key 1000001, and the GBK bytes go out unchanged.
    EXPECT_EQ(testsupport::readWholeFile(work.file(CMapResLinkMgr::kDescFilePath)), "1000001 \xC9\xAD\xC1\xD6\n");

    // The game reads the link file through the file utilities.
    engine::FileUtils::getInstance().setSearchPaths({work.str()});
    CMapResLinkMgr loaded;
    loaded.LoadDataFile();
    EXPECT_EQ(loaded.links().size(), 2u);
    // Descriptions are read relative to the working directory, so the search path set above does
    // not help here.
    inWorkingFolder(work, [&] { loaded.LoadDescFile(); });
    EXPECT_EQ(loaded.GetMapDesc(1), "\xC9\xAD\xC1\xD6");
}

} // namespace
