/*
 * Checks the global storage paths and sizes behind the MyUtils functions, and the search paths
 * they add. This state belongs to the process, and each test expects it unset at the start: a
 * folder kept from an earlier test would make an unforced set do nothing.
 */
#include "FrameWork/FW_Util/MyUtils.h"

#include "engine/resources/FileUtils.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> searchPaths() { return engine::FileUtils::getInstance().getSearchPaths(); }

TEST(MyUtils, SdCardPathSetsTheAssetsPathAndIsKeptUnlessForced)
{
    EXPECT_EQ(MyUtils_getSDCardPath(), "");
    MyUtils_setSDCardPath("/storage/x/", false);
    EXPECT_EQ(MyUtils_getAssetsPath(), "/storage/x/assets/");
    // The number is padded with zeros to three digits, so 7 gives 007.
    EXPECT_EQ(MyUtils_getAssetsFilePath(12), "/storage/x/assets/pack_assets_012.bin");
    EXPECT_EQ(MyUtils_getAssetsFilePath(7), "/storage/x/assets/pack_assets_007.bin");
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"/storage/x/", "/storage/x/assets/"}));

    // A path is already stored, so without force the call changes neither it nor the search list.
    MyUtils_setSDCardPath("/storage/y/", false);
    EXPECT_EQ(MyUtils_getSDCardPath(), "/storage/x/");
    EXPECT_EQ(searchPaths().size(), 2u);

    MyUtils_setSDCardPath("/storage/y/", true);
    EXPECT_EQ(MyUtils_getSDCardPath(), "/storage/y/");
    EXPECT_EQ(MyUtils_getAssetsFilePath(1), "/storage/y/assets/pack_assets_001.bin");
}

TEST(MyUtils, ALaterAssetsPathReplacesTheDefaultAndIsSearchedToo)
{
    MyUtils_setSDCardPath("/storage/x/", false);
    // The new folder is appended to the search list, so the two older entries are still searched
    // first.
    MyUtils_setAssetsPath("/storage/x/dl/");
    EXPECT_EQ(MyUtils_getAssetsPath(), "/storage/x/dl/");
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"/storage/x/", "/storage/x/assets/", "/storage/x/dl/"}));
    // the pack files stay below the storage folder
    EXPECT_EQ(MyUtils_getAssetsFilePath(2), "/storage/x/assets/pack_assets_002.bin");
}

TEST(MyUtils, SizesAndAppDataAreStored)
{
    // Sizes read as 0 until they are set.
    EXPECT_EQ(MyUtils_getSDCardFreeSize(), 0);
    MyUtils_setSDCardFreeSize(4096);
    MyUtils_setAppDataPath("/data/app/");
    MyUtils_setAppDataFreeSize(128);
    EXPECT_EQ(MyUtils_getSDCardFreeSize(), 4096);
    EXPECT_EQ(MyUtils_getAppDataPath(), "/data/app/");
    EXPECT_EQ(MyUtils_getAppDataFreeSize(), 128);
}

} // namespace
