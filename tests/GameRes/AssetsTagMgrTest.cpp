/*
 * Checks how a file path is matched against the table of path fragments, and that the table
 * survives being saved and loaded. SetUp fills the shared CAssetsTagMgr and TearDown destroys it,
 * so no table leaks into the next test. The tag and the substitute are looked up separately and
 * can come from different entries for one path.
 */
#include "PackFixture.h"

#include "GameRes/AssetsTagMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class AssetsTagMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tags().setAssetsTagValue("map/", 1, "");
        tags().setAssetsTagValue("map/1", 2, "");
        tags().setAssetsTagValue("map/10", 3, "map/x");
        tags().setAssetsTagValue("effect/big/", 4, "effect/small/");
    }
    void TearDown() override
    {
        CAssetsTagMgr::destroyInstance();
        engine::FileUtils::destroyInstance();
    }
    static CAssetsTagMgr& tags() { return CAssetsTagMgr::instance(); }

    testsupport::TempDir dir;
};

TEST_F(AssetsTagMgrTest, FirstMatchingFragmentInByteOrderDecides)
{
    struct Case {
        const char* path;
        int tag;
        const char* fragment;
    };
    // For map/100 the entries "map/", "map/1" and "map/10" all match. The tag lookup passes over
    // "map/" and stops at "map/1" with 2; that entry has no substitute, so the other lookup goes
    // on to "map/10".
    const Case cases[] = {
        {"assets/map/100/pic.png", 2, "map/10"}, // "map/1" comes first; the substitute comes from "map/10"
        {"assets\\map\\100\\pic.png", 2, "map/10"},
        {"assets/map/2/pic.png", 1, ""}, // "map/" has tag 1, which never counts
        {"assets/effect/big/fire.plist", 4, "effect/big/"},
        {"assets/data/a.bin", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tags().getTagByFileName(c.path), c.tag) << c.path;
        const ASSETS_TAG_INFO info = tags().getResInfoByFileName(c.path);
        EXPECT_EQ(info.fragment, c.fragment) << c.path;
        EXPECT_EQ(info.tag == 0, std::string(c.fragment).empty()) << c.path;
    }
}

TEST_F(AssetsTagMgrTest, EditedTableIsSavedBelowTheResourceFolderAndReadBack)
{
    ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(dir.str()));
    engine::LogCapture log;
    ASSERT_TRUE(tags().saveAssetsTagData());
    EXPECT_TRUE(log.contains("save ok"));
    const std::string saved = dir.str() + "QELTTest/assets/";
    // With the old instance gone, the table can come only from what was saved.
    CAssetsTagMgr::destroyInstance();
    ASSERT_TRUE(tags().init(saved));
    EXPECT_EQ(tags().getTable().size(), 4u);
    EXPECT_EQ(tags().getResInfoByFileName("effect/big/a").substitute, "effect/small/");

    EXPECT_FALSE(tags().init(dir.str() + "nowhere/"));
    // A failed load leaves an empty table, not the one loaded before.
    EXPECT_TRUE(tags().getTable().empty());
}

} // namespace
