#include "PackFixture.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsUtils.h"
#include "engine/resources/FileUtils.h"
#include "platform/android/MyUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using packfixture::pattern;

namespace {

const char* kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>name</key><string>packed sheet</string></dict></plist>)";

// A storage folder with packs and an application package folder with loose copies, as on a
// device after the first installation.
class AssetsUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string storage = dir.str() + "storage/";
        packfixture::writePackSet(storage + "assets/", {{"#data/a.bin", pattern(300, 1)},
                                                        {"#data/packed_only.bin", "packed only"},
                                                        {"#sound/bgm.mp3", "packed sound"},
                                                        {"#ui/cc_button.png", "packed cc"},
                                                        {"#ui/sheet.plist", kSheet}});
        dir.write("package/assets/data/a.bin", "LOOSE");
        dir.write("package/assets/data/loose_only.bin", "loose only");
        dir.write("package/assets/sound/bgm.mp3", "loose sound");
        dir.write("package/assets/ui/cc_button.png", "loose cc");
        dir.write("package/assets/script/launcher.lua", "print('launch')");
        ASSERT_TRUE(files().setPackagePath(dir.str() + "package"));
        // As the loader sets it up: package files are found below "assets/" too.
        files().addSearchPath("assets/");
        MyUtils_setSDCardPath(storage, true);
    }
    void TearDown() override
    {
        CAssetsUtils::destroyInstance();
        engine::FileUtils::destroyInstance();
    }
    static engine::FileUtils& files() { return engine::FileUtils::getInstance(); }

    testsupport::TempDir dir;
};

TEST_F(AssetsUtilsTest, EngineReadsPackedFilesThroughTheHooks)
{
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
    EXPECT_EQ(files().fullPathForFilename("assets\\data//a.bin"), "#data/a.bin");
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), pattern(300, 1));
    EXPECT_EQ(files().getStringFromFile("data/packed_only.bin"), "packed only");
    EXPECT_TRUE(files().isFileExist("assets/data/packed_only.bin"));
    EXPECT_EQ(files().getValueMapFromFile("assets/ui/sheet.plist").at("name").asString(), "packed sheet");

    // Names the packs never serve come from the package.
    EXPECT_EQ(files().getStringFromFile("assets/script/launcher.lua"), "print('launch')");
    EXPECT_EQ(files().getStringFromFile("assets/sound/bgm.mp3"), "loose sound");
    EXPECT_EQ(files().getStringFromFile("assets/ui/cc_button.png"), "loose cc");
    EXPECT_EQ(files().getStringFromFile("assets/data/loose_only.bin"), "loose only");

    CAssetsUtils::destroyInstance();
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), "LOOSE");
    EXPECT_EQ(files().getStringFromFile("assets/data/packed_only.bin"), "");
}

TEST_F(AssetsUtilsTest, DamagedStoredFileFallsBackToTheLooseCopy)
{
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
    FILE_INFO info;
    CAssetsFileMgr::instance().getFileInfo("#data/a.bin", info);
    auto pack = CAssetsFileMgr::instance().getAssetsFile(1);
    ASSERT_NE(pack, nullptr);
    const uint32_t wrongHash = 0xDEADBEEF;
    ASSERT_TRUE(pack->writeData(info.offset + 8, &wrongHash, sizeof wrongHash));
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), "LOOSE");
}

TEST_F(AssetsUtilsTest, WithoutPacksEverythingIsServedLoose)
{
    std::filesystem::remove(dir.str() + "storage/assets/pack_taglist.bin");
    EXPECT_FALSE(CAssetsUtils::installFileHooks());
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), "LOOSE");
    EXPECT_EQ(files().fullPathForFilename("assets/data/packed_only.bin"), "");
}

} // namespace
